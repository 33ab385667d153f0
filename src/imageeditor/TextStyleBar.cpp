/*
 * Keeps one TextStyle in step with a row of font controls. User changes run from a control's
 * signal through edit(), which alters m_style and emits the whole style. setStyle() goes the other
 * way, from a style to the controls, and m_updating keeps the signals this causes from coming back
 * as edits.
 */
#include "imageeditor/TextStyleBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <cmath>

namespace {
// The button has no parent yet; adding it to the bar's layout gives it one, which then owns it.
// `look` changes a copy of the button's font, so the copy has to be set back for the letter to
// show its own effect.
QPushButton *toggle(const QString &text, const QString &id, const std::function<void(QFont &)> &look)
{
    auto *button = new QPushButton(text);
    button->setObjectName(id);
    button->setAccessibleName(id);
    button->setCheckable(true);
    QFont font = button->font();
    look(font);
    button->setFont(font);
    button->setFixedWidth(32);
    return button;
}
}  // namespace

const QStringList &TextStyleBar::fontFamilies()
{
    static const QStringList families = {QStringLiteral("System"),        QStringLiteral("Helvetica Neue"),
                                         QStringLiteral("Avenir Next"),   QStringLiteral("Futura"),
                                         QStringLiteral("Georgia"),       QStringLiteral("Times New Roman"),
                                         QStringLiteral("Menlo"),         QStringLiteral("SF Mono"),
                                         QStringLiteral("Avenir"),        QStringLiteral("Gill Sans")};
    return families;
}

const QList<int> &TextStyleBar::fontSizes()
{
    static const QList<int> sizes = {12, 14, 16, 18, 20, 24, 28, 32, 40, 48, 64};
    return sizes;
}

TextStyleBar::TextStyleBar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_family = new QComboBox;
    m_family->setObjectName(QStringLiteral("editorFontFamily"));
    m_family->setAccessibleName(QStringLiteral("Font"));
    m_family->addItems(fontFamilies());
    m_family->setMaximumWidth(140);
    m_size = new QComboBox;
    m_size->setObjectName(QStringLiteral("editorFontSize"));
    m_size->setAccessibleName(QStringLiteral("Size"));
    // The number is also stored as item data, so the size handler and findData() work with an int
    // and not with the label.
    for (int size : fontSizes()) m_size->addItem(QString::number(size), size);
    m_size->setFixedWidth(70);
    m_bold = toggle(QStringLiteral("B"), QStringLiteral("editorFontBold"), [](QFont &f) { f.setBold(true); });
    m_italic = toggle(QStringLiteral("I"), QStringLiteral("editorFontItalic"), [](QFont &f) { f.setItalic(true); });
    m_underline = toggle(QStringLiteral("U"), QStringLiteral("editorFontUnderline"), [](QFont &f) { f.setUnderline(true); });
    auto *flip = new QPushButton(QStringLiteral("↻ 180°"));
    flip->setObjectName(QStringLiteral("editorFontFlip"));
    flip->setAccessibleName(QStringLiteral("editorFontFlip"));
    flip->setToolTip(QStringLiteral("Flip upside down"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_family, m_size, m_bold, m_italic, m_underline, flip}) row->addWidget(w);

    // Connected only after the lists are filled: adding the first item selects it, and that would
    // otherwise overwrite the family in m_style.
    connect(m_family, &QComboBox::currentTextChanged, this, [this](const QString &family) {
        edit([&](TextStyle &s) { s.fontFamily = family; });
    });
    connect(m_size, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when no listed size is selected, and then the stored size stays.
        if (index >= 0) edit([&](TextStyle &s) { s.fontSize = m_size->itemData(index).toInt(); });
    });
    connect(m_bold, &QPushButton::toggled, this, [this](bool on) { edit([&](TextStyle &s) { s.bold = on; }); });
    connect(m_italic, &QPushButton::toggled, this, [this](bool on) { edit([&](TextStyle &s) { s.italic = on; }); });
    connect(m_underline, &QPushButton::toggled, this, [this](bool on) { edit([&](TextStyle &s) { s.underline = on; }); });
    connect(flip, &QPushButton::clicked, this, [this] {
        // fmod keeps the turn below 360: from 270 a flip gives 450 and so 90, and the next flip
        // gives 270 again.
        edit([](TextStyle &s) { s.rotationDegrees = std::fmod(s.rotationDegrees + 180, 360); });
    });
    // Shows the default style without emitting styleEdited.
    setStyle(m_style);
}

void TextStyleBar::setStyle(const TextStyle &style)
{
    m_updating = true;
    m_style = style;
    m_family->setCurrentText(style.fontFamily);
    // Rounded only for the lookup: 15.6 selects 16 while m_style keeps 15.6. A size such as 15
    // isn't listed, so findData() returns -1 and the box shows no selection.
    const int sizeIndex = m_size->findData(int(std::lround(style.fontSize)));
    m_size->setCurrentIndex(sizeIndex);
    m_bold->setChecked(style.bold);
    m_italic->setChecked(style.italic);
    m_underline->setChecked(style.underline);
    m_updating = false;
}

void TextStyleBar::edit(const std::function<void(TextStyle &)> &change)
{
    // The setters in setStyle() emit their signals before they return, so this flag catches them
    // all.
    if (m_updating) return;
    // Changed before the signal, so a slot that reads style() sees the new value.
    change(m_style);
    emit styleEdited(m_style);
}
