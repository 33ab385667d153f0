/*
 * Builds two rows of controls for the camera bubble and ties them to the model in both directions.
 * A user's choice goes to a setter on the model's pip(), while refresh(), run on the model's
 * changed signal, reads the keyframe in effect and the session's pipEdit back into the widgets.
 * Writing to a spin box or checkbox fires the same signal as a user's edit, so refresh() holds
 * m_refreshing up for its whole run and the handlers ignore what arrives meanwhile. The
 * constructor has to make every widget before its closing call to refresh(), which touches them
 * all.
 */
#include "clipeditor/ClipPiPSettingsPanel.h"

#include "clipeditor/ClipEditorModel.h"
#include "shared/WebcamPiPCompositor.h"
#include "media/WebcamPiPSegmentation.h"

#include <QStandardItemModel>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each choice's enum value is stored as item data, so the handlers and select() work with values
// and not with row numbers. That lets the position list gain and lose a row without upsetting the
// others.
QComboBox *picker(const QString &id, const QString &name, const std::vector<std::pair<QString, int>> &choices,
                  QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(id);
    box->setAccessibleName(name);
    box->setToolTip(name);
    for (const auto &[label, value] : choices) box->addItem(label, value);
    return box;
}

// A value that isn't in the list makes findData return -1; the box then keeps its earlier choice,
// where passing -1 on would blank it.
void select(QComboBox *box, int value)
{
    const int index = box->findData(value);
    if (index >= 0) box->setCurrentIndex(index);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // QLabel hands out its font as const, so the size is changed on a copy and set back.
    QFont f = l->font();
    f.setPointSize(9);
    l->setFont(f);
    return l;
}

}  // namespace

// The panel keeps a reference, so the model has to outlive it. The widgets are children of the
// panel and go with it.
ClipPiPSettingsPanel::ClipPiPSettingsPanel(ClipEditorModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    using C = WebcamPiPLayout::Corner;
    using S = WebcamPiPLayout::SizePreset;
    setObjectName(QStringLiteral("clipPipSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    auto *second = new QHBoxLayout;
    second->setSpacing(16);
    column->addLayout(first);
    column->addLayout(second);

    // Custom is left out here on purpose: refresh() adds and removes that row as the keyframe
    // requires.
    m_corner = picker(QStringLiteral("clipPipCorner"), QStringLiteral("Position"),
                      {{QStringLiteral("Bottom right"), int(C::bottomTrailing)}, {QStringLiteral("Bottom left"), int(C::bottomLeading)},
                       {QStringLiteral("Top right"), int(C::topTrailing)}, {QStringLiteral("Top left"), int(C::topLeading)},
                       {QStringLiteral("Center"), int(C::center)}},
                      this);
    m_size = picker(QStringLiteral("clipPipSize"), QStringLiteral("Size"),
                    {{QStringLiteral("Small"), int(S::small)}, {QStringLiteral("Medium"), int(S::medium)}, {QStringLiteral("Large"), int(S::large)}},
                    this);
    m_shape = picker(QStringLiteral("clipPipShape"), QStringLiteral("Shape"),
                     {{QStringLiteral("Rounded"), int(WebcamPiPShape::roundedRect)}, {QStringLiteral("Circle"), int(WebcamPiPShape::circle)}},
                     this);
    // The untreated camera has to stay in row 0, because the support check below disables the rows
    // from 1 on.
    m_background = picker(QStringLiteral("clipPipBackground"), QStringLiteral("Background"),
                          {{QStringLiteral("Camera as-is"), int(WebcamPiPBackground::none)},
                           {QStringLiteral("Blur background"), int(WebcamPiPBackground::blur)},
                           {QStringLiteral("Solid background"), int(WebcamPiPBackground::solid)},
                           {QStringLiteral("Only me (transparent)"), int(WebcamPiPBackground::personOnly)}},
                          this);
    // The clip editor has the media module open already: whether the
    // person can be found here is asked at once (on a worker). Without it,
    // only the camera as it is can be drawn.
    WebcamPiPCompositor::whenTreatmentsKnown(this, [this](const WebcamPiPCompositor::TreatmentSupport &support) {
        if (support.available) return;
        const QString reason = QStringLiteral("Can’t be drawn on this system: %1").arg(support.whyNot);
        // A QComboBox uses a QStandardItemModel unless given another. With a different model the
        // cast yields null, and only the box's own tooltip would change.
        if (auto *items = qobject_cast<QStandardItemModel *>(m_background->model()))
            for (int row = 1; row < items->rowCount(); ++row) {
                // Of the four choices, rows 1 to 3 are greyed out. This stops the user from
                // picking them, but select() can still show one that a keyframe already holds.
                items->item(row)->setEnabled(false);
                items->item(row)->setToolTip(reason);
            }
        // The reason replaces the plain name on the box too, so it can be read without opening the
        // list.
        m_background->setToolTip(reason);
    });
    m_remove = new QPushButton(QStringLiteral("Remove keyframe"), this);
    m_remove->setObjectName(QStringLiteral("clipPipRemoveKeyframe"));
    first->addWidget(caption(QStringLiteral("Position"), this));
    first->addWidget(m_corner);
    first->addWidget(caption(QStringLiteral("Size"), this));
    first->addWidget(m_size);
    first->addWidget(caption(QStringLiteral("Shape"), this));
    first->addWidget(m_shape);
    first->addWidget(caption(QStringLiteral("Background"), this));
    first->addWidget(m_background);
    first->addWidget(m_remove);
    first->addStretch(1);

    second->addWidget(caption(QStringLiteral("Border"), this));
    m_border = new QSpinBox(this);
    m_border->setObjectName(QStringLiteral("clipPipBorder"));
    // refresh() is bound by this range as well: a stored width of 20 shows as 12, and m_refreshing
    // keeps that 12 from being written back.
    m_border->setRange(0, 12);
    second->addWidget(m_border);
    m_borderStyle = picker(QStringLiteral("clipPipBorderStyle"), QStringLiteral("Style"),
                           {{QStringLiteral("Solid"), int(WebcamPiPBorderStyle::solid)},
                            {QStringLiteral("Dashed"), int(WebcamPiPBorderStyle::dashed)},
                            {QStringLiteral("Dotted"), int(WebcamPiPBorderStyle::dotted)}},
                           this);
    m_borderStyle->setFixedWidth(120);
    second->addWidget(m_borderStyle);
    // Caption and field share one holder, so refresh() hides or shows the pair with one call.
    m_colorRow = new QWidget(this);
    auto *colorLayout = new QHBoxLayout(m_colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->setSpacing(4);
    colorLayout->addWidget(caption(QStringLiteral("Color #"), m_colorRow));
    m_color = new QLineEdit(m_colorRow);
    m_color->setObjectName(QStringLiteral("clipPipBorderColor"));
    m_color->setPlaceholderText(QStringLiteral("FFFFFF"));
    m_color->setFixedWidth(72);
    colorLayout->addWidget(m_color);
    second->addWidget(m_colorRow);
    m_mirror = new QCheckBox(QStringLiteral("Mirror"), this);
    m_mirror->setObjectName(QStringLiteral("clipPipMirror"));
    m_hidden = new QCheckBox(QStringLiteral("Hide PiP"), this);
    m_hidden->setObjectName(QStringLiteral("clipPipHidden"));
    m_hidden->setToolTip(QStringLiteral("Creates a keyframe that hides the webcam from this playhead until you unhide it later."));
    second->addWidget(m_mirror);
    second->addWidget(m_hidden);
    second->addStretch(1);

    // Uses activated, which comes from the user's pick and not from setCurrentIndex. It also fires
    // when the shown entry is picked again, so the setter runs then too.
    auto chosen = [this](QComboBox *box, auto apply) {
        connect(box, &QComboBox::activated, this, [this, box, apply](int index) {
            if (!m_refreshing) apply(box->itemData(index).toInt());
        });
    };
    chosen(m_corner, [this](int v) { m_model.pip().setCorner(WebcamPiPLayout::Corner(v)); });
    chosen(m_size, [this](int v) { m_model.pip().setSize(WebcamPiPLayout::SizePreset(v)); });
    chosen(m_shape, [this](int v) { m_model.pip().setShape(WebcamPiPShape(v)); });
    chosen(m_background, [this](int v) { m_model.pip().setBackground(WebcamPiPBackground(v)); });
    chosen(m_borderStyle, [this](int v) { m_model.pip().setBorderStyle(WebcamPiPBorderStyle(v)); });
    // Needs no m_refreshing check: refresh() only shows, hides or enables this button, and none of
    // that emits clicked.
    connect(m_remove, &QPushButton::clicked, this, [this] { m_model.pip().removeKeyframeAtPlayhead(); });
    // setValue emits valueChanged as well. Without the check, moving to a keyframe with another
    // width would write the value just read as if the user had entered it.
    connect(m_border, &QSpinBox::valueChanged, this, [this](int v) {
        if (!m_refreshing) m_model.pip().setBorderWidth(v);
    });
    // textEdited fires for typing and not for setText, so no check is needed. It comes with each
    // keystroke, so the setter also receives unfinished text such as FF0.
    connect(m_color, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.pip().setBorderColor(text); });
    connect(m_mirror, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) m_model.pip().setMirror(on);
    });
    connect(m_hidden, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) m_model.pip().setHidden(on);
    });
    connect(&model, &ClipEditorModel::changed, this, &ClipPiPSettingsPanel::refresh);
    // Fills the controls for the first time, without waiting for the model to change.
    refresh();
}

// Most values are looked up in layers: the keyframe's own, then the session's pipEdit, then a
// fixed default. A keyframe without a shape over a pipEdit set to circle shows Circle; with
// neither it shows Rounded. Position and size come from the keyframe alone, with bottom right and
// medium as defaults.
void ClipPiPSettingsPanel::refresh()
{
    m_refreshing = true;
    const WebcamPiPKeyframe k = m_model.pip().currentKeyframe();
    const auto &pip = m_model.session().pipEdit;
    using C = WebcamPiPLayout::Corner;
    const C corner = pipFromRaw<C>(k.corner).value_or(C::bottomTrailing);
    // "Custom" is offered only while a dragged position is in effect.
    const int custom = m_corner->findData(int(C::custom));
    if (corner == C::custom && custom < 0) m_corner->addItem(QStringLiteral("Custom"), int(C::custom));
    if (corner != C::custom && custom >= 0) m_corner->removeItem(custom);
    // Has to follow the add or remove above: a Custom row not yet added couldn't be found, and
    // removing the current row makes the box move to another one by itself.
    select(m_corner, int(corner));
    select(m_size, int(pipFromRaw<WebcamPiPLayout::SizePreset>(k.size).value_or(WebcamPiPLayout::SizePreset::medium)));
    // A stored value that pipFromRaw can't turn into a shape counts as not set, so the lookup goes
    // on to pipEdit. Background and border style below work the same way.
    const auto shape = k.shape ? pipFromRaw<WebcamPiPShape>(*k.shape) : std::nullopt;
    select(m_shape, int(shape.value_or(pip ? pipFromRaw<WebcamPiPShape>(pip->shape).value_or(WebcamPiPShape::roundedRect)
                                           : WebcamPiPShape::roundedRect)));
    const auto background = k.background ? pipFromRaw<WebcamPiPBackground>(*k.background) : std::nullopt;
    select(m_background, int(background.value_or(pip ? pipFromRaw<WebcamPiPBackground>(pip->background).value_or(WebcamPiPBackground::none)
                                                     : WebcamPiPBackground::none)));
    const double width = k.borderWidth.value_or(pip ? pip->borderWidth : 2);
    // The box shows whole numbers, so 2.5 appears as 3. The visibility tests below use the
    // unrounded width.
    m_border->setValue(int(std::lround(width)));
    const auto borderStyle = k.borderStyle ? pipFromRaw<WebcamPiPBorderStyle>(*k.borderStyle) : std::nullopt;
    select(m_borderStyle, int(borderStyle.value_or(pip ? pipFromRaw<WebcamPiPBorderStyle>(pip->borderStyle).value_or(WebcamPiPBorderStyle::solid)
                                                       : WebcamPiPBorderStyle::solid)));
    // Style and colour mean nothing without a border, so both go once the width reaches 0.
    m_borderStyle->setVisible(width > 0);
    m_colorRow->setVisible(width > 0);
    const QString colour = k.borderColorHex.value_or(pip ? pip->borderColorHex : QStringLiteral("FFFFFF"));
    // The field keeps what is being typed until it is a colour.
    if (!m_color->hasFocus()) m_color->setText(colour);
    // Mirroring counts as on when neither the keyframe nor pipEdit says otherwise.
    m_mirror->setChecked(k.mirror.value_or(pip ? pip->mirror : true));
    // Hiding has no fallback in pipEdit: only the keyframe in effect can hide the bubble.
    m_hidden->setChecked(k.hidden.value_or(false));
    // Offered from two keyframes up, so the last one can't be removed from here.
    m_remove->setVisible(pip && pip->keyframes.size() >= 2);
    const bool enabled = !m_model.isExporting();
    for (QWidget *w : {static_cast<QWidget *>(m_corner), static_cast<QWidget *>(m_size), static_cast<QWidget *>(m_shape),
                       static_cast<QWidget *>(m_background), static_cast<QWidget *>(m_remove), static_cast<QWidget *>(m_border),
                       static_cast<QWidget *>(m_borderStyle), static_cast<QWidget *>(m_color), static_cast<QWidget *>(m_mirror),
                       static_cast<QWidget *>(m_hidden)})
        w->setEnabled(enabled);
    // Nothing above returns early, so the flag always comes down again. An early return added
    // later would leave the handlers deaf to the user.
    m_refreshing = false;
}
