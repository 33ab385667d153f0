/*
 * Builds the popup where a colour is chosen and routes each choice to one callback. Swatches and
 * the hex field end in pick, which forces alpha to 1, calls the callback and then rewrites the
 * field. The dialog takes another route: its colours go to a process-wide receiver that
 * openColorDialog overwrites, so they reach the callback without passing through pick. The popup
 * deletes itself on close, so the receiver holds its own copy of the callback.
 */
#include "imageeditor/EditorColorPopover.h"

#include "annotation/AnnotationColor.h"
#include "annotation/HexColor.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Half the side as corner radius turns the square button into a disc: 20 gives 10px.
// QColor::name() writes #rrggbb, so alpha does not reach the style sheet.
QString swatchStyle(const QColor &c, int size)
{
    return QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(0,0,0,51); border-radius: %2px; }")
        .arg(c.name())
        .arg(size / 2);
}

// Who receives the shared dialog's colours: the pick action of the popover
// that opened it last, for as long as the editor it belongs to lives.
struct DialogReceiver {
    // Becomes null when the guarded object is destroyed, so a late change from the long-lived
    // dialog is dropped instead of calling into a closed editor.
    QPointer<QObject> guard;
    std::function<void(const RGBAColor &)> pick;
};
DialogReceiver &dialogReceiver()
{
    static DialogReceiver receiver;
    return receiver;
}

}  // namespace

QColorDialog *EditorColorPopover::sharedColorDialog()
{
    // Null before the first call and again if the dialog is ever destroyed; either way a new one
    // is built. The connection looks up the receiver at each change, so opening from another
    // popover needs no reconnecting.
    static QPointer<QColorDialog> dialog;
    if (!dialog) {
        dialog = new QColorDialog;
        dialog->setObjectName(QStringLiteral("editorColorPanel"));
        dialog->setOption(QColorDialog::NoButtons);
        dialog->setOption(QColorDialog::ShowAlphaChannel, false);
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
        QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [](const QColor &c) {
            const QColor rgb = c.toRgb();
            const DialogReceiver &receiver = dialogReceiver();
            if (receiver.guard && receiver.pick) receiver.pick(RGBAColor{rgb.redF(), rgb.greenF(), rgb.blueF(), 1});
        });
    }
    return dialog;
}

EditorColorPopover::EditorColorPopover(const RGBAColor &paint, std::function<void(const RGBAColor &)> onPick, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_paint(paint), m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("editorColorPopover"));
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(260 + 28);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Color"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    stack->addWidget(title);

    auto *well = new QPushButton;
    well->setObjectName(QStringLiteral("editorColorPopoverWell"));
    well->setFixedSize(44, 28);
    well->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(0,0,0,40); border-radius: 4px; }")
                            .arg(paint.toQColor().name()));
    connect(well, &QPushButton::clicked, this, &EditorColorPopover::openColorDialog);
    stack->addWidget(well);

    auto *hexRow = new QHBoxLayout;
    hexRow->addWidget(new QLabel(QStringLiteral("#")));
    // mid(1) drops the leading #, which the label beside the field already shows.
    m_hex = new QLineEdit(hexColorString(paint.r, paint.g, paint.b).mid(1));
    m_hex->setObjectName(QStringLiteral("editorColorHex"));
    m_hex->setPlaceholderText(QStringLiteral("HEX"));
    m_hex->setFixedWidth(90);
    hexRow->addWidget(m_hex);
    auto *apply = new QPushButton(QStringLiteral("Apply"));
    hexRow->addWidget(apply);
    hexRow->addStretch();
    stack->addLayout(hexRow);
    connect(m_hex, &QLineEdit::returnPressed, this, &EditorColorPopover::applyHexText);
    connect(apply, &QPushButton::clicked, this, &EditorColorPopover::applyHexText);

    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    int column = 0;
    for (AnnotationColor preset : kAllAnnotationColors) {
        auto *swatch = new QPushButton;
        swatch->setObjectName(QStringLiteral("editorColorSwatch-") + rawValue(preset));
        swatch->setFixedSize(20, 20);
        swatch->setStyleSheet(swatchStyle(rgba(preset).toQColor(), 20));
        connect(swatch, &QPushButton::clicked, this, [this, preset] { pick(rgba(preset)); });
        grid->addWidget(swatch, 0, column++);
    }
    stack->addLayout(grid);

    auto *link = new QPushButton(QStringLiteral("Open system color panel…"));
    link->setObjectName(QStringLiteral("editorColorPanelLink"));
    link->setFlat(true);
    connect(link, &QPushButton::clicked, this, &EditorColorPopover::openColorDialog);
    stack->addWidget(link);
}

void EditorColorPopover::pick(const RGBAColor &color)
{
    const RGBAColor opaque{color.r, color.g, color.b, 1};
    if (m_onPick) m_onPick(opaque);
    m_hex->setText(hexColorString(opaque.r, opaque.g, opaque.b).mid(1));
}

// Takes the digits with or without #, so "#1A2B3C" and "1A2B3C" parse alike. Text that does not
// parse picks nothing and stays in the field to be corrected.
void EditorColorPopover::applyHexText()
{
    QString text = m_hex->text().trimmed();
    if (!text.startsWith(QLatin1Char('#'))) text.prepend(QLatin1Char('#'));
    const auto parsed = parseHexColor(text);
    if (!parsed) return;
    pick(RGBAColor{parsed->r, parsed->g, parsed->b, 1});
}

void EditorColorPopover::openColorDialog()
{
    // With the parent as guard, the dialog goes on working after this popup has closed and deleted
    // itself. Without a parent the popup is its own guard, and picks stop when it goes.
    dialogReceiver() = DialogReceiver{parentWidget() ? static_cast<QObject *>(parentWidget()) : this, m_onPick};
    QColorDialog *dialog = sharedColorDialog();
    // Setting the starting colour could emit currentColorChanged and count as a pick, so the
    // dialog's signals stay blocked until this function returns.
    const QSignalBlocker quiet(dialog);
    dialog->setCurrentColor(m_paint.toQColor());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}
