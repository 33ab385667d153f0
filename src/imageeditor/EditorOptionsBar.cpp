/*
 * Shows the settings that belong to the current tool and passes edits on to the editor controller.
 * Data runs in a loop: a control calls a setter on the controller, the controller emits changed,
 * and refresh copies the state back into the controls. The m_updating flag cuts that loop, so
 * index changes made by refresh are not taken for the user's choices. The canvas interaction also
 * triggers refresh, which keeps the crop size current while a crop is being dragged.
 */
#include "imageeditor/EditorOptionsBar.h"

#include "imageeditor/CanvasInteraction.h"
#include "imageeditor/EditorTheme.h"
#include "imageeditor/ImageEditorController.h"
#include "imageeditor/TextStyleBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {

QPushButton *button(const QString &text, const QString &id, const QString &help)
{
    auto *b = new QPushButton(text);
    b->setObjectName(id);
    b->setAccessibleName(id);
    b->setToolTip(help);
    // Inside a dialog, auto-default buttons compete for the Enter key; these stay out of it, and
    // Apply Crop gets its own shortcut instead.
    b->setAutoDefault(false);
    return b;
}

QComboBox *picker(const QString &id, const QString &label, const QStringList &items, int maxWidth)
{
    auto *combo = new QComboBox;
    combo->setObjectName(id);
    combo->setAccessibleName(label);
    combo->addItems(items);
    combo->setMaximumWidth(maxWidth);
    return combo;
}

}  // namespace

// Rounds each side by itself, halves away from zero: 199.5 by 100.4 becomes "200 × 100 px".
QString EditorOptionsBar::sizeText(double width, double height)
{
    return QString::number(std::llround(width)) + QStringLiteral(" × ") + QString::number(std::llround(height))
           + QStringLiteral(" px");
}

EditorOptionsBar::EditorOptionsBar(ImageEditorController &editor, CanvasInteraction &interaction, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_interaction(interaction)
{
    setObjectName(QStringLiteral("imageEditorOptionsBar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, EditorTheme::canvas());
    setPalette(pal);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);

    // Created without a parent; adding it to the row below makes it a child of this bar. That has
    // to happen before refresh calls setVisible, or the panel would open as a window of its own.
    m_cropPanel = new QWidget;
    auto *crop = new QHBoxLayout(m_cropPanel);
    crop->setContentsMargins(0, 0, 0, 0);
    crop->setSpacing(8);
    auto *left = button(QStringLiteral("Rotate left"), QStringLiteral("editorRotateLeft"), QStringLiteral("Rotate image 90° counter-clockwise"));
    auto *right = button(QStringLiteral("Rotate right"), QStringLiteral("editorRotateRight"), QStringLiteral("Rotate image 90° clockwise"));
    // The entries are matched to kAllCropAspects by position alone, here and in refresh. A shape
    // added or moved in one must be added or moved at the same place in the other. The region
    // shape and counter style pickers below follow the same rule with their own arrays.
    m_aspect = picker(QStringLiteral("editorCropAspect"), QStringLiteral("Shape"),
                      {QStringLiteral("Free"), QStringLiteral("1:1"), QStringLiteral("4:3"), QStringLiteral("16:9")}, 220);
    m_aspect->setToolTip(QStringLiteral("Keep the crop to a fixed shape"));
    m_cropSize = new QLabel;
    m_cropSize->setObjectName(QStringLiteral("editorCropSize"));
    QFont mono = m_cropSize->font();
    mono.setPixelSize(11);
    mono.setStyleHint(QFont::Monospace);
    m_cropSize->setFont(mono);
    m_cropSize->setStyleSheet(QStringLiteral("color: %1").arg(EditorTheme::inkMuted().name()));
    m_clearCrop = button(QStringLiteral("Clear crop"), QStringLiteral("editorClearCrop"), QString());
    m_applyCrop = button(QStringLiteral("Apply Crop"), QStringLiteral("editorApplyCrop"),
                         QStringLiteral("Keep the highlighted area and go back to selecting (Enter)"));
    // Qt does not fire the shortcut of a disabled or hidden button, so Return applies a crop only
    // while refresh leaves this button shown and enabled.
    m_applyCrop->setShortcut(QKeySequence(Qt::Key_Return));
    m_applyCrop->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 4px; padding: 3px 10px; }")
                                   .arg(EditorTheme::accent().name()));
    for (QWidget *w : std::initializer_list<QWidget *>{left, right, m_aspect, m_cropSize, m_clearCrop, m_applyCrop})
        crop->addWidget(w);
    row->addWidget(m_cropPanel);

    m_shape = picker(QStringLiteral("editorRegionShape"), QStringLiteral("Shape"),
                     {QStringLiteral("Rectangle"), QStringLiteral("Ellipse"), QStringLiteral("Freehand")}, 280);
    row->addWidget(m_shape);
    m_counterStyle = picker(QStringLiteral("editorCounterStyle"), QStringLiteral("Style"),
                            {QStringLiteral("1 2 3"), QStringLiteral("A B C"), QStringLiteral("I II III")}, 260);
    row->addWidget(m_counterStyle);
    m_textBar = new TextStyleBar;
    row->addWidget(m_textBar);
    row->addStretch();

    connect(left, &QPushButton::clicked, this, [this] { m_editor.rotateQuarterTurn(false); });
    connect(right, &QPushButton::clicked, this, [this] { m_editor.rotateQuarterTurn(true); });
    // The index is -1 when the box has no selection, and a cast to size_t would make that a huge
    // subscript, hence the check before the array is read.
    connect(m_aspect, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating && index >= 0) m_editor.setCropAspect(kAllCropAspects[size_t(index)]);
    });
    connect(m_clearCrop, &QPushButton::clicked, this, [this] { m_editor.clearCrop(); });
    connect(m_applyCrop, &QPushButton::clicked, this, [this] { m_editor.applyCrop(); });
    connect(m_shape, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating && index >= 0) m_editor.setRegionShape(kAllRegionShapes[size_t(index)]);
    });
    connect(m_counterStyle, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating && index >= 0) m_editor.setCounterStyle(kAllCounterStyles[size_t(index)]);
    });
    connect(m_textBar, &TextStyleBar::styleEdited, this, [this](const TextStyle &s) { m_editor.setCurrentTextStyle(s); });
    connect(&editor, &ImageEditorController::changed, this, &EditorOptionsBar::refresh);
    connect(&interaction, &CanvasInteraction::changed, this, &EditorOptionsBar::refresh);
    // Comes last because refresh touches every control created above, and it sets the right panels
    // visible before the first change signal arrives.
    refresh();
}

// Recomputes the whole bar from the controller and the interaction instead of tracking what
// changed, so it can be called at any time and any number of times.
void EditorOptionsBar::refresh()
{
    // Raised before the first setCurrentIndex and lowered after the last. Without it, showing an
    // undone region shape would call setRegionShape again from inside the refresh.
    m_updating = true;
    const AnnotationTool tool = m_editor.tool();
    const AnnotationDocument &d = m_editor.document();
    const bool cropping = tool == AnnotationTool::crop;
    const bool regions = tool == AnnotationTool::highlighter || tool == AnnotationTool::blur || tool == AnnotationTool::pixelate;
    const bool counters = tool == AnnotationTool::counter;
    // Depends on more than the tool: a selected text element brings up the text bar under other
    // tools too, so it can be visible beside another tool's panel.
    const bool text = m_editor.showsTextControls();
    m_cropPanel->setVisible(cropping);
    m_shape->setVisible(regions);
    m_counterStyle->setVisible(counters);
    m_textBar->setVisible(text);
    setVisible(cropping || regions || counters || text);

    // The distance from the start of the array is the row in the picker: the third aspect in
    // kAllCropAspects gives index 2.
    m_aspect->setCurrentIndex(int(std::find(kAllCropAspects.begin(), kAllCropAspects.end(), m_editor.cropAspect()) - kAllCropAspects.begin()));
    // A crop still being dragged takes precedence over the one stored in the document, so the
    // label follows the pointer. With neither, the label is hidden.
    std::optional<QRectF> shown = m_interaction.cropDraft();
    if (!shown && d.cropRect) shown = d.cropRect->toRectF();
    m_cropSize->setVisible(shown.has_value());
    if (shown) m_cropSize->setText(sizeText(shown->width(), shown->height()));
    // Clear and Apply look at the stored crop only; a first draft shows its size but cannot be
    // applied until it is in the document.
    m_clearCrop->setVisible(d.cropRect.has_value());
    m_applyCrop->setVisible(d.cropRect.has_value());
    m_applyCrop->setEnabled(cropping && d.cropRect.has_value());
    m_shape->setCurrentIndex(int(std::find(kAllRegionShapes.begin(), kAllRegionShapes.end(), d.regionShape) - kAllRegionShapes.begin()));
    m_counterStyle->setCurrentIndex(int(std::find(kAllCounterStyles.begin(), kAllCounterStyles.end(), d.counterStyle) - kAllCounterStyles.begin()));
    if (text) m_textBar->setStyle(m_editor.currentTextStyle());
    m_updating = false;
}
