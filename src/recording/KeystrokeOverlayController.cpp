/*
 * Draws pressed keys as a row of rounded chips on a strip near the bottom of the chosen display.
 * The controller owns the model and makes a view on each start; the view only refers to that
 * model, so it has to be destroyed first. A key event passes through handleKey() into the model's
 * ingest(), and a chip that was added triggers a refresh. The view's shape and its painting both
 * take their rectangles from chipRects(), so they agree on the layout.
 */
#include "recording/KeystrokeOverlayController.h"

#include "capture/OverlaySupport.h"
#include "platform/Displays.h"
#include "platform/InputEvents.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace {

constexpr int kBandInset = 40, kBandLift = 48, kBandHeight = 72;
constexpr int kChipSpacing = 8, kRowInset = 4, kPadX = 12, kPadY = 8, kRadius = 8;

QFont chipFont()
{
    QFont f;
    f.setPointSizeF(16);
    f.setWeight(QFont::DemiBold);
    return f;
}

// The modifier a key changes, when it is one of the four shown.
std::optional<uint32_t> modifierOfKey(uint32_t keysym)
{
    switch (keysym) {
    case 0xffe1: case 0xffe2: return InputModifier::shift;          // Shift_L/R
    case 0xffe3: case 0xffe4: return InputModifier::control;        // Control_L/R
    case 0xffe7: case 0xffe8: case 0xffe9: case 0xffea: return InputModifier::option;  // Meta, Alt
    case 0xffeb: case 0xffec: return InputModifier::command;        // Super_L/R
    // Zero isn't the same as none: the key is still handled as a modifier, so it never shows as an
    // ordinary key, yet it adds no bit of its own.
    case 0xffe5: case 0xffe6: case 0xfe03: return 0u;               // Caps, Shift lock, AltGr
    default: return std::nullopt;
    }
}

// The characters the key types apart from Ctrl, Alt and Super: what it
// typed when that is printable, else its own name for a one-letter key.
QString charactersOf(const GlobalKeyEvent &e)
{
    // Text holding a control character, as Ctrl+C can produce, is not printable; the key name "c"
    // then stands in and the chip reads Ctrl+C.
    bool printable = !e.text.isEmpty();
    for (QChar c : e.text)
        if (!c.isPrint()) printable = false;
    if (printable) return e.text;
    return e.keyName.size() == 1 ? e.keyName : QString();
}

}  // namespace

KeystrokeHUDView::KeystrokeHUDView(KeystrokeHUDModel &model, recordingoverlay::Blend blend)
    : FadingOverlayView(blend, 50)  // at most 20 redraws a second, only while chips live
    , m_model(model)
{
    setObjectName(QStringLiteral("keystrokeOverlay"));
}

std::vector<std::pair<QString, QRect>> KeystrokeHUDView::chipRects() const
{
    std::vector<std::pair<QString, QRect>> out;
    const QFontMetrics fm(chipFont());
    int x = kRowInset;
    // Expired chips are left out here even before a prune, and the rest move left to close the
    // gap.
    for (const KeystrokeChip &chip : m_model.visible(recordingoverlay::nowSeconds())) {
        const QSize size(fm.horizontalAdvance(chip.label) + 2 * kPadX, fm.height() + 2 * kPadY);
        out.emplace_back(chip.label, QRect(QPoint(x, (height() - size.height()) / 2), size));
        x += size.width() + kChipSpacing;
    }
    return out;
}

bool KeystrokeHUDView::pruneAt(double now)
{
    m_model.prune(now);
    return !m_model.chips().empty();
}

// The time passed in goes unused, since chipRects() reads the clock itself.
QRegion KeystrokeHUDView::shapeAt(double) const
{
    QRegion shape;
    for (const auto &[text, r] : chipRects()) {
        QPainterPath path;
        path.addRoundedRect(r, kRadius, kRadius);
        shape += QRegion(path.toFillPolygon().toPolygon());
    }
    return shape;
}

void KeystrokeHUDView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    recordingoverlay::beginPaint(painter, this, blend());
    painter.setFont(chipFont());
    for (const auto &[text, r] : chipRects()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(blend() == recordingoverlay::Blend::translucent ? QColor(0, 0, 0, 184) : QColor(40, 40, 40));
        painter.drawRoundedRect(r, kRadius, kRadius);
        painter.setPen(Qt::white);
        painter.drawText(r, Qt::AlignCenter, text);
    }
}

KeystrokeOverlayController::KeystrokeOverlayController(std::shared_ptr<DisplayProvider> displays,
                                                       GlobalInputMonitor *monitor, QObject *parent)
    : QObject(parent), m_displays(std::move(displays)), m_monitor(monitor)
{
}

KeystrokeOverlayController::~KeystrokeOverlayController() { stop(); }

bool KeystrokeOverlayController::start(bool modifiersOnly, std::optional<uint32_t> displayID)
{
    // Starting again replaces the window and the connection, so a key is never handled twice.
    stop();
    m_model.modifiersOnly = modifiersOnly;
    const bool seen = m_monitor && (m_monitor->isRunning() || m_monitor->start());
    const auto screen = m_displays ? recordingoverlay::findOverlayScreen(*m_displays, displayID) : std::nullopt;
    if (!screen) return seen;
    const QRect g = overlay::logicalGeometry(*screen);
    m_window = new KeystrokeHUDView(m_model, recordingoverlay::currentBlend());
    // For a 1920x1080 display at the origin the strip is x 40, y 960, 1840 wide and 72 high; the 1
    // makes up for QRect's bottom() being the last row inside.
    recordingoverlay::prepareIdleWindow(
        m_window, QRect(g.x() + kBandInset, g.bottom() + 1 - kBandLift - kBandHeight, g.width() - 2 * kBandInset, kBandHeight),
        m_window->blend());
    if (m_monitor)
        m_connection = connect(m_monitor, &GlobalInputMonitor::keyEvent, this, &KeystrokeOverlayController::handleKey);
    return seen;
}

// Runs before each start and on destruction, so it has to cope with no window and no connection.
void KeystrokeOverlayController::stop()
{
    disconnect(m_connection);
    m_connection = {};
    // At once: the window draws from this controller's model.
    delete m_window.data();
    m_window = nullptr;
    // The model outlives the window: chips left in it could reappear on the next start, and a
    // remembered label could swallow its first key.
    m_model.clear();
}

void KeystrokeOverlayController::handleKey(const GlobalKeyEvent &event)
{
    if (!m_window) return;
    const auto modifier = modifierOfKey(event.keysym);
    bool added = false;
    const double now = recordingoverlay::nowSeconds();
    if (modifier) {
        // Setting the bit here gives the same result whether or not the event's modifiers already
        // include this key: Ctrl held (1) and Shift pressed (4) make 5, shown as Ctrl+Shift.
        const uint32_t held = event.press ? (event.modifiers | *modifier) : (event.modifiers & ~*modifier);
        // Releasing a modifier shows nothing, pressing one shows what is held.
        if (event.press) added = m_model.ingest(QString(), event.keyName, held, true, now);
    } else if (event.press) {
        added = m_model.ingest(charactersOf(event), event.keyName, event.modifiers, false, now);
    }
    if (added) m_window->refresh();
}
