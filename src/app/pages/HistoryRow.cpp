/*
 * Shows one history entry as a checkbox beside a wide card button, and can be rebound to another
 * entry without making new widgets. The constructor creates the labels the entry calls for;
 * fillTexts() then writes the texts and restyle() the colours, and rebind() runs those same two
 * steps for a new entry. This works between entries with equal shapeKey(), whose conditions must
 * match those in factTexts() and the constructor. Clicks leave through the stored callbacks, focus
 * changes through a signal.
 */
#include "app/pages/HistoryRow.h"

#include "app/coordinator/AppState.h"
#include "app/look/ThemePalette.h"
#include "capture/CaptureThumbnail.h"
#include "capture/OpenWithMenu.h"
#include "app/look/PageStyle.h"
#include "platform/FileManager.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

using namespace pagestyle;

namespace {

// The wide open button: a flat button that draws its own rounded card, so a
// change of selection or focus is a repaint, not a style sheet to re-apply.
class RowCardButton : public QPushButton {
public:
    // restyle() writes these three and then asks for a repaint; changing them alone shows nothing
    // new.
    QColor fill;
    QColor stroke;
    double strokeWidth = 1;

protected:
    // The base class is not called, so the style's own button face and focus frame are not drawn.
    // The labels on top are child widgets and paint themselves.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so half its width would fall outside the button and be cut
        // off. A width of 2 moves the card in by 1 on each side.
        const double inset = strokeWidth / 2;
        const QRectF card = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        p.setPen(QPen(stroke, strokeWidth));
        p.setBrush(fill);
        p.drawRoundedRect(card, 10, 10);
    }
};

QString kindText(CaptureKind kind)
{
    return kind == CaptureKind::recording ? QStringLiteral("Recording") : QStringLiteral("Screenshot");
}

// Measures with the label's current font, so that font must be set first. Cutting in the middle
// keeps the start of the name and its extension readable.
QString middleElided(QLabel *label, const QString &text, int width)
{
    return QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, width);
}

}  // namespace

// Derives the format from the default locale's own patterns and shows the moment in local time.
QString HistoryRow::dateText(const QDateTime &date)
{
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    // The abbreviated date style, as the locale writes its dates: its long
    // pattern with the month's short name and without the weekday.
    // The C locale, which has no custom of its own, writes them as English does.
    QString day = locale.language() == QLocale::C ? QStringLiteral("MMM d, yyyy") : locale.dateFormat(QLocale::LongFormat);
    // Three or four d's stand for the weekday, while d or dd is the day of the month and stays.
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy" here and "MMM d, yyyy" in the next step.
    day.remove(QRegularExpression(QStringLiteral("d{3,4}[,.]?\\s*")));
    day.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // A weekday at the end of a pattern leaves its separator behind: "yyyy MMMM d, dddd" has by
    // now become "yyyy MMM d, ", and this drops the comma and space.
    day.remove(QRegularExpression(QStringLiteral("[,\\s]+$")));
    // The short time style is hours and minutes; the C locale's pattern
    // carries seconds, which the list has no use for.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // "HH:mm:ss" becomes "HH:mm"; a pattern without seconds passes unchanged.
    time.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    const bool english = locale.language() == QLocale::English || locale.language() == QLocale::C;
    const QString joiner = english ? QStringLiteral(" at ") : QStringLiteral(", ");
    return locale.toString(local.date(), day.trimmed()) + joiner + locale.toString(local.time(), time);
}

// Each separator dot is an entry of its own, because each entry becomes one label. A recording of
// 1920 by 1080 lasting 12.34 seconds gives seven: Recording, dot, 1920×1080, dot, 12.3s, dot,
// date. A screenshot without a size gives three.
QStringList HistoryRow::factTexts(const HistoryItem &item)
{
    QStringList facts{kindText(item.kind)};
    const QString dot = QString(QChar(0x00B7));
    // Both sides must be known and at least 1, so a size of 0 is left out. shapeKey() repeats this
    // test, and the two have to change together.
    if (item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1)
        facts << dot << QString::number(*item.pixelWidth) + QChar(0x00D7) + QString::number(*item.pixelHeight);
    if (item.kind == CaptureKind::recording && item.durationSeconds)
        facts << dot << QString::asprintf("%.1fs", *item.durationSeconds);
    facts << dot << dateText(item.createdAt);
    return facts;
}

// A selected recording of 12.34 seconds reads "Recording, selected, 12.3 seconds". restyle()
// stores the result on the open button, so it follows the selection.
QString HistoryRow::accessibilitySummary(const HistoryItem &item, bool isSelected)
{
    QStringList parts{kindText(item.kind)};
    if (isSelected) parts << QStringLiteral("selected");
    if (item.kind == CaptureKind::recording && item.durationSeconds)
        parts << QString::asprintf("%.1f seconds", *item.durationSeconds);
    return parts.join(QStringLiteral(", "));
}

// Which widgets are made depends on the entry given here and stays fixed for the row's life. The
// state is kept by reference and must outlive the row.
HistoryRow::HistoryRow(AppState &state, HistoryItem item, bool isSelected, bool isFocused,
                       std::function<void()> onToggleSelect, std::function<void()> onOpen,
                       std::function<void()> onRequestDelete, QWidget *parent)
    : QWidget(parent), m_state(state), m_item(std::move(item)), m_selected(isSelected), m_focused(isFocused),
      m_onToggleSelect(std::move(onToggleSelect)), m_onOpen(std::move(onOpen)),
      m_onRequestDelete(std::move(onRequestDelete))
{
    setObjectName(QStringLiteral("historyRow"));
    setAccessibleName(QStringLiteral("historyRow"));
    setProperty("itemID", m_item.id.toString(QUuid::WithoutBraces));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_checkbox = new QPushButton;
    m_checkbox->setObjectName(QStringLiteral("historyRowCheckbox"));
    m_checkbox->setFlat(true);
    m_checkbox->setFixedSize(28, 44);
    m_checkbox->setFont(systemFont(16, QFont::Medium));
    // The callback is looked up in the member at the time of the click, so one that rebind() puts
    // in its place takes effect without a new connection. An empty one is skipped.
    connect(m_checkbox, &QPushButton::clicked, this, [this] {
        if (m_onToggleSelect) m_onToggleSelect();
    });
    row->addWidget(m_checkbox);

    m_open = new RowCardButton;
    m_open->setObjectName(QStringLiteral("historyRowOpen"));
    m_open->setFlat(true);
    m_open->setAccessibleDescription(m_item.kind == CaptureKind::recording ? QStringLiteral("Opens trim and convert editor")
                                                                         : QStringLiteral("Opens quick actions"));
    // The thumbnail's 56 plus the layout's margins of 10 above and below.
    m_open->setMinimumHeight(56 + 20);
    // Both buttons report their focus through eventFilter().
    m_open->installEventFilter(this);
    m_checkbox->installEventFilter(this);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_onOpen) m_onOpen();
    });
    auto *label = new QHBoxLayout(m_open);
    label->setContentsMargins(10, 10, 10, 10);
    label->setSpacing(14);
    m_thumbnail = new CaptureThumbnail(m_item.fileURL, m_item.kind, 8);
    m_thumbnail->setFixedSize(88, 56);
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(m_thumbnail);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    m_name = pagestyle::label(QString(), systemFont(13, QFont::DemiBold), ThemePalette::ink());
    m_name->setObjectName(QStringLiteral("historyRowName"));
    text->addWidget(m_name);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    if (m_item.sourceFileName) {
        auto *badge = pagestyle::label(QStringLiteral("Edited"), systemFont(10, QFont::DemiBold), ThemePalette::accent());
        identify(badge, QStringLiteral("historyEditedBadge"));
        badge->setContentsMargins(5, 1, 5, 1);
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 7px; }").arg(ThemePalette::accentWash().name()));
        facts->addWidget(badge);
    }
    const QStringList factList = factTexts(m_item);
    for (int i = 0; i < factList.size(); ++i) {
        // Finds the size entry by its × sign after a dot, at index 2 in the list when present, and
        // gives it a different font from the other facts.
        const bool isSize = i >= 2 && factList[i - 1] == QString(QChar(0x00B7)) && factList[i].contains(QChar(0x00D7));
        auto *fact = pagestyle::label(QString(), isSize ? systemFont(11, QFont::Medium, true) : systemFont(11),
                                      ThemePalette::inkMuted());
        fact->setObjectName(QStringLiteral("historyRowFact"));
        facts->addWidget(fact);
        // Kept in the order of factTexts(), since fillTexts() matches label and text by index.
        m_facts << fact;
    }
    facts->addStretch(1);
    text->addLayout(facts);
    // The same condition as for the badge. Rows without a source have no such label, which is why
    // fillTexts() tests the pointer.
    if (m_item.sourceFileName) {
        m_source = pagestyle::label(QString(), systemFont(10), ThemePalette::inkMuted());
        identify(m_source, QStringLiteral("historySourceLabel"));
        text->addWidget(m_source);
    }
    label->addLayout(text, 1);
    auto *chevron = pagestyle::label(QStringLiteral("›"), systemFont(11, QFont::DemiBold), [] {
        QColor c = ThemePalette::inkMuted();
        c.setAlphaF(0.7);
        return c;
    }());
    label->addWidget(chevron);
    // Lets presses on the labels fall through to the button. It must come after the nested layouts
    // are attached, as that is what makes their widgets children of m_open.
    for (QWidget *w : m_open->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A button doesn't size itself by the layout inside it.
    fillTexts();
    // Measured after the texts are in place. A content height of 70 still gives 76, one of 84
    // gives 84.
    m_open->setMinimumHeight(std::max(76, label->sizeHint().height()));
    row->addWidget(m_open, 1);
    restyle();
}

// One character per condition: an edited recording with size and duration is "rwde", a plain
// screenshot with a size is "sw--". HistoryList files its spare rows under this key.
QString HistoryRow::shapeKey(const HistoryItem &item)
{
    // The widgets a row is made of follow from these; the texts don't matter.
    const bool size = item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1;
    const bool duration = item.kind == CaptureKind::recording && item.durationSeconds;
    return QStringLiteral("%1%2%3%4")
        .arg(item.kind == CaptureKind::recording ? 'r' : 's')
        .arg(size ? 'w' : '-')
        .arg(duration ? 'd' : '-')
        .arg(item.sourceFileName ? 'e' : '-');
}

// Writes whatever text depends on the entry but not on selection or focus; those parts belong to
// restyle().
void HistoryRow::fillTexts()
{
    setProperty("itemID", m_item.id.toString(QUuid::WithoutBraces));
    m_open->setAccessibleName(m_item.fileName);
    // The name is cut to a fixed 520 pixels, whatever the row's width; the tooltip carries it in
    // full.
    m_name->setText(middleElided(m_name, m_item.fileName, 520));
    m_name->setToolTip(m_item.fileName);
    const QStringList factList = factTexts(m_item);
    // With equal shapes both lists have the same length. The double bound keeps the index valid if
    // they ever differ.
    for (qsizetype i = 0; i < m_facts.size() && i < factList.size(); ++i) m_facts[i]->setText(factList[i]);
    if (m_source) m_source->setText(QStringLiteral("From ") + m_item.sourceFileName.value_or(QString()));
}

// The new entry must have the same shapeKey() as the old one, because no label is added or removed
// here. The open button's description, set in the constructor, stays right for the same reason:
// the key includes the kind.
void HistoryRow::rebind(HistoryItem item, bool isSelected, bool isFocused, std::function<void()> onToggleSelect,
                        std::function<void()> onOpen, std::function<void()> onRequestDelete)
{
    m_item = std::move(item);
    m_selected = isSelected;
    m_focused = isFocused;
    m_onToggleSelect = std::move(onToggleSelect);
    m_onOpen = std::move(onOpen);
    m_onRequestDelete = std::move(onRequestDelete);
    m_thumbnail->setUrl(m_item.fileURL);
    // Both steps read the members, so they come after the assignments. restyle() is called
    // directly because setSelected() and setFocused() return early on an unchanged value.
    fillTexts();
    restyle();
}

void HistoryRow::setSelected(bool selected)
{
    if (m_selected == selected) return;
    m_selected = selected;
    restyle();
}

void HistoryRow::setFocused(bool focused)
{
    if (m_focused == focused) return;
    m_focused = focused;
    restyle();
}

// Derives the whole look from m_selected and m_focused. The fill follows selection alone; for the
// border, focus wins over selection: focused gives full accent at width 2, just selected gives
// accent at 0.45 opacity and width 1.
void HistoryRow::restyle()
{
    m_checkbox->setText(m_selected ? QStringLiteral("☑") : QStringLiteral("☐"));
    setTextColor(m_checkbox, m_selected ? ThemePalette::accent() : ThemePalette::inkMuted());
    m_checkbox->setAccessibleName((m_selected ? QStringLiteral("Deselect ") : QStringLiteral("Select ")) + m_item.fileName);
    m_open->setProperty("accessibilityValue", accessibilitySummary(m_item, m_selected));

    QColor background = ThemePalette::surface();
    if (m_selected) {
        background = ThemePalette::accentWash();
        background.setAlphaF(0.55);
    }
    QColor stroke = ThemePalette::hairline();
    int width = 1;
    if (m_focused) {
        stroke = ThemePalette::accent();
        width = 2;
    } else if (m_selected) {
        stroke = ThemePalette::accent();
        stroke.setAlphaF(0.45);
    }
    // The cast holds because the constructor makes m_open a RowCardButton.
    auto *card = static_cast<RowCardButton *>(m_open);
    card->fill = background;
    card->stroke = stroke;
    card->strokeWidth = width;
    card->update();
}

// Watches the checkbox and the open button without telling them apart: moving between them emits
// false, then true. The events are passed on, so the buttons still handle their focus themselves.
bool HistoryRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) emit focusChanged(true);
    else if (event->type() == QEvent::FocusOut) emit focusChanged(false);
    return QWidget::eventFilter(watched, event);
}

// The caller owns the returned menu through parent. Its first label reflects the selection at the
// time of building, so a menu is made afresh for each request.
QMenu *HistoryRow::buildContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(m_selected ? QStringLiteral("Deselect") : QStringLiteral("Select"), this, [this] {
        if (m_onToggleSelect) m_onToggleSelect();
    });
    // Without a file there is nothing to open, reveal or delete, and the menu ends after the
    // selection entry.
    if (!m_item.fileURL) return menu;
    const QString file = *m_item.fileURL;
    OpenWithMenuContent::forFile(file).addTo(menu);
    // The answer from reveal comes through a callback, so the state is held by a guarded pointer
    // and tested first, and the path is captured as a copy that does not depend on the row being
    // rebound.
    menu->addAction(QStringLiteral("Show in Folder"), this, [state = QPointer<AppState>(&m_state), file] {
        filemanager::reveal(file, [state, file](bool shown) {
            if (state && !shown) state->setLastCaptureError(filemanager::fileNotShownText(file));
        });
    });
    // The editor entry exists for recordings; an unknown duration is passed as 1.0.
    if (m_item.kind == CaptureKind::recording)
        menu->addAction(QStringLiteral("Trim & Convert…"), this, [this, file] {
            m_state.editors().openClipEditor(file, 30, m_item.durationSeconds.value_or(1.0));
        });
    menu->addSeparator();
    // Deletes nothing itself, but hands the request to the row's callback.
    QAction *remove = menu->addAction(QStringLiteral("Delete…"), this, [this] {
        if (m_onRequestDelete) m_onRequestDelete();
    });
    remove->setObjectName(QStringLiteral("historyDelete"));
    return menu;
}

void HistoryRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildContextMenu(this);
    // popup() returns while the menu is still open, so it cannot live on the stack; closing it is
    // what frees it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
