/*
 * Asks the user which displays to record by covering each one with a window and handing the
 * selected displays to a callback. The controller creates one store and one view per display; a
 * click changes the store, whose signal makes each view refresh its card, dimming and record
 * button, so the windows agree. Confirm and cancel both take the callback out, close the windows
 * and only then call it. The store lives for one presentation, and the views hold it through a
 * guarded pointer because it can go before they do.
 */
#include "capture/DisplayPickerOverlayController.h"

#include "capture/OverlayButton.h"
#include "capture/OverlaySupport.h"
#include "platform/Platform.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

DisplayPickerStore::DisplayPickerStore(std::vector<RecordableDisplay> displays, uint32_t mainID, QObject *parent)
    : QObject(parent), m_displays(std::move(displays))
{
    std::vector<uint32_t> ids;
    std::optional<uint32_t> pointer;
    for (const auto &d : m_displays) {
        ids.push_back(d.id);
        // Only the first display flagged as holding the pointer counts, should several carry the
        // flag.
        if (d.containsPointer && !pointer) pointer = d.id;
    }
    // Without a preferred display the selection starts empty, which leaves the record button
    // disabled until a card is clicked.
    if (auto id = RecordableDisplay::preferredID(ids, mainID, pointer)) m_selected.insert(*id);
}

std::set<uint32_t> DisplayPickerStore::allIDs() const
{
    std::set<uint32_t> out;
    for (const auto &d : m_displays) out.insert(d.id);
    return out;
}

// Selected ids that are no longer in the display list are dropped before the flip. With displays 1
// and 2 and only 1 selected, toggling 2 gives {1, 2}, and toggling 1 after that gives {2}.
// Deselecting the last one is allowed and gives an empty set.
void DisplayPickerStore::toggleSelection(uint32_t id)
{
    const auto all = allIDs();
    std::set<uint32_t> cleaned;
    for (uint32_t s : m_selected)
        if (all.count(s)) cleaned.insert(s);
    if (cleaned.count(id)) cleaned.erase(id);
    else cleaned.insert(id);
    m_selected = std::move(cleaned);
    emit selectionChanged();
}

void DisplayPickerStore::selectAll()
{
    m_selected = allIDs();
    emit selectionChanged();
}

std::vector<RecordableDisplay> DisplayPickerStore::chosen() const
{
    return RecordableDisplay::selectedDisplays(m_selected, m_displays);
}

namespace {

// The display's card: its big number, its label, the selection state and a
// check mark; clicking toggles the display.
class DisplayPickerCard : public QAbstractButton {
public:
    DisplayPickerCard(const RecordableDisplay &d, QWidget *parent) : QAbstractButton(parent), m_display(d)
    {
        setObjectName(QStringLiteral("displayPickerSelect-%1").arg(d.id));
        setCursor(Qt::PointingHandCursor);
        // The card takes no keyboard focus, so Enter and Escape still reach the overlay window's
        // key handler after a click.
        setFocusPolicy(Qt::NoFocus);
        setMinimumSize(360, 260);
    }
    void setSelected(bool on)
    {
        m_selected = on;
        // The tooltip names what the next click would do, not the present state, and doubles as
        // the accessible name.
        setToolTip(on ? QStringLiteral("Deselect this display") : QStringLiteral("Include this display in the recording"));
        setAccessibleName(toolTip());
        update();
    }
    bool selected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        auto font = [this](int px, QFont::Weight w) {
            QFont f = this->font();
            f.setPixelSize(px);
            f.setWeight(w);
            return f;
        };
        const QFont big = font(96, QFont::Bold), name = font(22, QFont::DemiBold), status = font(15, QFont::Medium);
        const QString statusText = m_selected ? QStringLiteral("Selected — click to deselect")
                                              : QStringLiteral("Click to select this display");
        const int hBig = QFontMetrics(big).height(), hName = QFontMetrics(name).height(),
                  hStatus = QFontMetrics(status).height();
        // Three text lines, each followed by a gap of 12, then the 28 pixel mark. With line
        // heights of 112, 26 and 18 the total is 220, so in a card 260 high the block starts at y
        // = 20.
        const int total = hBig + 12 + hName + 12 + hStatus + 12 + 28;
        int y = (height() - total) / 2;
        // Each call moves y down past its line and gap, so the order of the calls is the layout.
        // From 20 with the heights above, y goes to 144, 182 and then 212, where the mark is
        // drawn.
        auto line = [&](const QFont &f, int h, const QString &text, QColor colour, bool shadow) {
            p.setFont(f);
            const QRect r(0, y, width(), h);
            if (shadow) {
                // The shadow goes first, one pixel lower, so that the text proper covers it.
                p.setPen(QColor(0, 0, 0, qRound(0.33 * 255)));
                p.drawText(r.translated(0, 1), Qt::AlignHCenter | Qt::AlignVCenter, text);
            }
            p.setPen(colour);
            p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, text);
            y += h + 12;
        };
        line(big, hBig, QString::number(m_display.index), Qt::white, true);
        line(name, hName, m_display.label(), Qt::white, true);
        QColor soft = Qt::white;
        soft.setAlphaF(0.9f);
        line(status, hStatus, statusText, soft, false);
        const QRectF mark(width() / 2.0 - 14, y, 28, 28);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(overlay::accent());
            p.drawEllipse(mark);
            OverlayButton::paintSymbol(p, mark.adjusted(6, 6, -6, -6), OverlayButton::Symbol::checkmark, Qt::white);
        } else {
            QColor ring = Qt::white;
            ring.setAlphaF(0.85f);
            p.setPen(QPen(ring, 2));
            p.setBrush(Qt::NoBrush);
            // A pen 2 wide straddles the outline, so the circle is inset by 1 to keep the ring
            // within the same 28 pixels as the filled mark.
            p.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
    }

private:
    RecordableDisplay m_display;
    bool m_selected = false;
};

}  // namespace

DisplayPickerOverlayView::DisplayPickerOverlayView(const RecordableDisplay &display, DisplayPickerStore *store,
                                                   QRect geometry, QImage frozen, bool translucent,
                                                   std::function<void()> onConfirm, std::function<void()> onCancel)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_display(display), m_store(store), m_frozen(std::move(frozen)), m_translucent(translucent),
      m_onConfirm(std::move(onConfirm)), m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("displayPicker-%1").arg(display.id));
    setAccessibleName(QStringLiteral("Choose display %1").arg(display.index));
    // This has to be set before the native window is created, as the window's pixel format depends
    // on it.
    if (m_translucent) setAttribute(Qt::WA_TranslucentBackground);
    // paintEvent() fills the whole window itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(geometry);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(18);
    column->addStretch(1);
    auto *card = new DisplayPickerCard(display, this);
    m_card = card;
    connect(card, &QAbstractButton::clicked, this, [this] {
        if (m_store) m_store->toggleSelection(m_display.id);
    });
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch(1);
    auto *cancel = new OverlayButton(OverlayButton::Style::ghost, OverlayButton::Symbol::none, QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("displayPickerCancel"));
    cancel->setToolTip(QStringLiteral("Dismiss without recording"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { if (m_onCancel) m_onCancel(); });
    auto *all = new OverlayButton(OverlayButton::Style::ghost, OverlayButton::Symbol::none, QStringLiteral("Select all"), this);
    all->setObjectName(QStringLiteral("displayPickerSelectAll"));
    all->setToolTip(QStringLiteral("Include every connected display"));
    connect(all, &QAbstractButton::clicked, this, [this] { if (m_store) m_store->selectAll(); });
    m_confirm = new OverlayButton(OverlayButton::Style::primary, OverlayButton::Symbol::none, QString(), this);
    m_confirm->setObjectName(QStringLiteral("displayPickerConfirm"));
    m_confirm->setFill(overlay::danger());
    m_confirm->setToolTip(QStringLiteral("Start recording the selected display(s) — one video file each"));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] { if (m_onConfirm) m_onConfirm(); });
    for (QWidget *b : {static_cast<QWidget *>(cancel), static_cast<QWidget *>(all), static_cast<QWidget *>(m_confirm)}) {
        b->setAccessibleName(b->toolTip());
        row->addWidget(b);
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    // Every view listens to the shared store, so a click on one display also updates the record
    // count on the others.
    if (m_store) connect(m_store, &DisplayPickerStore::selectionChanged, this, &DisplayPickerOverlayView::refresh);
    // The record button was made without a text; this first call gives it its title, enabled state
    // and the card its selection.
    refresh();
}

void DisplayPickerOverlayView::refresh()
{
    if (!m_store) return;
    const bool selected = m_store->selectedIDs().count(m_display.id) > 0;
    // The cast holds because the constructor sets m_card to a DisplayPickerCard and nothing else
    // assigns it.
    static_cast<DisplayPickerCard *>(m_card)->setSelected(selected);
    // Counts the displays that would be handed over, not the raw ids, so the title matches what
    // confirming delivers.
    const int count = static_cast<int>(m_store->chosen().size());
    m_confirm->setText(RecordableDisplay::recordButtonTitle(count));
    m_confirm->setEnabled(count > 0);
    m_confirm->updateGeometry();
    update();
}

void DisplayPickerOverlayView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool selected = m_store && m_store->selectedIDs().count(m_display.id) > 0;
    // The alpha comes to 89 of 255 for a selected display and 140 for the others.
    const QColor dim(0, 0, 0, qRound((selected ? 0.35 : 0.55) * 255));
    if (m_translucent) {
        // Source mode writes the dim colour with its alpha straight into the window, replacing
        // what was there; the compositor then blends it with the live desktop.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), dim);
        return;
    }
    // Without a compositor the window is opaque, so the desktop is imitated by its frozen picture
    // with the dim colour blended on top, or by plain black when there is no picture.
    if (!m_frozen.isNull()) p.drawImage(QRectF(rect()), m_frozen);
    else p.fillRect(rect(), Qt::black);
    p.fillRect(rect(), dim);
}

void DisplayPickerOverlayView::keyPressEvent(QKeyEvent *e)
{
    // Enter starts the recording as the Record button does, and like it only
    // while a display is selected.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Accepted before the callback runs, since that callback closes this window.
        e->accept();
        if (m_confirm && m_confirm->isEnabled() && m_onConfirm) m_onConfirm();
        return;
    }
    if (!overlay::cancelOnEscape(e, m_onCancel)) QWidget::keyPressEvent(e);
}

DisplayPickerOverlayController::DisplayPickerOverlayController(std::shared_ptr<DisplayProvider> displays, QObject *parent)
    : QObject(parent), m_displays(displays ? std::move(displays) : platform::displays())
{
}

// Destroying the controller closes its windows without running the callback.
DisplayPickerOverlayController::~DisplayPickerOverlayController() { dismiss(); }

std::vector<DisplayPickerOverlayView *> DisplayPickerOverlayController::windows() const
{
    return overlay::liveWindows(m_windows);
}

void DisplayPickerOverlayController::present(const std::vector<RecordableDisplay> &displays, Choice onChoose)
{
    // Closes the windows of an earlier presentation first, so that one set at most is up.
    dismiss();
    m_onChoose = std::move(onChoose);
    if (displays.empty()) {
        // The callback is moved out before it is called, so it can call present() again without
        // its new callback being cleared afterwards.
        Choice taken = std::move(m_onChoose);
        m_onChoose = nullptr;
        if (taken) taken({});
        return;
    }
    const auto screens = m_displays->displays();
    const auto main = mainScreen(screens);
    m_store = new DisplayPickerStore(displays, main ? main->id : 0, this);

    const bool translucent = platform::overlayWindows().compositorRunning();
    // The pictures are taken before the first window is shown; later ones would contain the picker
    // itself.
    const auto frozen = translucent ? std::map<uint32_t, QImage>{} : overlay::frozenScreens(screens);
    const auto space = CoordinateSpace::fromDisplays(screens);
    // The windows' callbacks hold a guarded pointer, so a click that arrives after the controller
    // is gone does nothing.
    QPointer<DisplayPickerOverlayController> self(this);
    for (const auto &d : displays) {
        DisplayInfo info;
        if (auto screen = screenForDisplayID(d.id, screens)) info = *screen;
        else info.pixelFrame = space.toPixels(d.frame).toAlignedRect();  // a display that is gone: its stored frame
        auto it = frozen.find(d.id);
        auto *view = new DisplayPickerOverlayView(
            d, m_store, overlay::logicalGeometry(info), it != frozen.end() ? it->second : QImage(), translucent,
            [self] { if (self) self->confirm(); }, [self] { if (self) self->cancel(); });
        overlay::showOverlayWindow(view);
        m_windows.push_back(view);
    }
    // One window holds the keyboard for all of them; which one doesn't matter, as they share the
    // same confirm and cancel.
    if (!m_windows.empty()) overlay::grabKeyboardWhileShown(m_windows.back());
}

// May be called repeatedly, also with nothing shown. The store is deleted later because a call can
// come from within one of its users' handlers, but the pointer is cleared at once, so confirm()
// then returns early and present() starts with a store of its own.
void DisplayPickerOverlayController::dismiss()
{
    overlay::closeOverlayWindows(m_windows);
    if (m_store) m_store->deleteLater();
    m_store = nullptr;
}

void DisplayPickerOverlayController::confirm()
{
    if (!m_store) return;
    // Copied before dismiss(), which lets go of the store.
    const auto chosen = m_store->chosen();
    Choice taken = std::move(m_onChoose);
    m_onChoose = nullptr;
    dismiss();
    if (taken) taken(chosen);
}

// Needs no check of the store: once a presentation has ended through confirm() or cancel(), the
// callback is empty and a second call only repeats the harmless dismiss().
void DisplayPickerOverlayController::cancel()
{
    Choice taken = std::move(m_onChoose);
    m_onChoose = nullptr;
    dismiss();
    if (taken) taken({});
}
