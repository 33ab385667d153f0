#include "platform/x11/X11DisplayChangeMonitor.h"

#include <xcb/randr.h>

#include <QSocketNotifier>
#include <QTimer>

namespace {

constexpr int kPollInterval = 2000;  // ms

bool sameLayout(const std::vector<DisplayInfo> &a, const std::vector<DisplayInfo> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].pixelFrame != b[i].pixelFrame || a[i].isPrimary != b[i].isPrimary ||
            a[i].name != b[i].name)
            return false;
    return true;
}

}  // namespace

X11DisplayChangeMonitor::X11DisplayChangeMonitor(std::shared_ptr<DisplayProvider> provider, QObject *parent)
    : DisplayChangeMonitor(parent), m_provider(std::move(provider))
{
    if (m_provider) m_last = m_provider->displays();
    if (!m_conn.ok()) return;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_conn, &xcb_randr_id);
    if (!ext || !ext->present) return;
    m_randrBase = ext->first_event;
    // Selecting needs the version agreed first, or the server sends 1.0 events only.
    XReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(m_conn, xcb_randr_query_version(m_conn, 1, 5), nullptr));
    if (!version) return;
    xcb_randr_select_input(m_conn, m_conn.root(),
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
    xcb_flush(m_conn);
    m_active = true;

    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(30);
    connect(m_settle, &QTimer::timeout, this, &X11DisplayChangeMonitor::recheck);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11DisplayChangeMonitor::readEvents);
    // Events that arrived with the version reply are already off the socket.
    readEvents();

    // The server notifies nobody when a client only defines or deletes a
    // monitor (xrandr --setmonitor), so the list is also read now and then.
    auto *poll = new QTimer(this);
    poll->setInterval(kPollInterval);
    connect(poll, &QTimer::timeout, this, &X11DisplayChangeMonitor::recheck);
    poll->start();
}

X11DisplayChangeMonitor::~X11DisplayChangeMonitor() = default;

bool X11DisplayChangeMonitor::isActive() const { return m_active && m_conn.ok(); }

void X11DisplayChangeMonitor::readEvents()
{
    bool randr = false;
    while (xcb_generic_event_t *ev = xcb_poll_for_event(m_conn)) {
        const uint8_t type = ev->response_type & 0x7f;
        if (type == m_randrBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == m_randrBase + XCB_RANDR_NOTIFY) randr = true;
        std::free(ev);
    }
    if (xcb_connection_has_error(m_conn)) {
        // The server went away: nothing more will arrive.
        m_notifier->setEnabled(false);
        m_active = false;
        return;
    }
    if (randr) m_settle->start();
}

void X11DisplayChangeMonitor::recheck()
{
    if (!m_provider) return;
    auto now = m_provider->displays();
    if (sameLayout(now, m_last)) return;
    m_last = std::move(now);
    emit displaysChanged();
}
