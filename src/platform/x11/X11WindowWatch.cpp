/*
 * Keeps a picture of the desktop's windows up to date on a thread of its own, from the X server's
 * notices rather than by asking over and over. The thread drains notices into dirty marks, then
 * takeIn() reads again just what the marks name, publishes a snapshot with any new icons under
 * m_mutex, and tells the callback whose pixels changed. Other threads read the published copy, or
 * store a request and write to the eventfd m_wake, which the thread looks at after each batch.
 * Requests that need an answer carry rising ticket numbers; the caller sleeps on m_synced until
 * its ticket is reached or the watch has ended.
 */
#include "platform/x11/X11WindowWatch.h"

#include "platform/x11/X11Displays.h"
#include "platform/x11/X11WindowIcon.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/XConnection.h"

#include <xcb/damage.h>

#include <algorithm>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// The client properties a window's description is made of; a change of any
// other (a user time stamp, an opacity) leaves it as it was.
const std::vector<const char *> kDescribed = {"_NET_WM_NAME", "WM_NAME", "WM_CLASS", "_NET_WM_PID",
                                              "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_DESKTOP",
                                              "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS", "WM_STATE"};

// Shrinks only, keeping the proportions: with a side of 64, a 256x128 icon becomes 64x32, while a
// 48x48 one comes back as it is.
QImage atMostSide(const QImage &icon, int side)
{
    if (icon.isNull() || (icon.width() <= side && icon.height() <= side)) return icon;
    return icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

struct Tracked {
    WindowInfo info;
    uint32_t damage = 0;         // on info.frameId
    xcb_window_t damaged = 0;    // the frame the damage was made for
};

// The thread's side: what it knows of the windows, and the notices not yet
// taken in.
class Follower {
public:
    Follower(X11WindowWatch &owner, WindowWatch::Options options) : m_owner(owner), m_options(std::move(options)) {}

    // Fails only when there is no connection. Without the damage extension the watch still follows
    // windows, but drawing is not noticed.
    bool setUp()
    {
        if (!m_c.ok()) return false;
        X11WindowList::preloadAtoms(m_c);
        m_c.preload(kDescribed);
        m_c.preload({"_NET_CURRENT_DESKTOP", "_NET_WM_ICON"});
        for (const char *name : kDescribed) m_describedAtoms.insert(m_c.atom(name));
        const uint32_t rootMask =
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Substructure notices cover the root's direct children, which are the frames, or clients
        // that have none; structure notices tell of a change to the root's own size. This is
        // selected before the first reading, so a change made during that reading still brings a
        // notice.
        xcb_change_window_attributes(m_c, m_c.root(), XCB_CW_EVENT_MASK, &rootMask);
        if (m_options.contentChanged) setUpDamage();
        return true;
    }

    xcb_connection_t *connection() const { return m_c; }

    // Takes every notice waiting; true when there is work for takeIn().
    bool drain()
    {
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            handle(e);
            free(e);
        }
        // Answers from the marks rather than from what this call read. As the marks start out set,
        // the very first call returns true without any event, which leads to the first snapshot.
        return pending();
    }
    bool pending() const
    {
        // m_unarmed is left out on purpose: those damages wait for tellEveryChange(true), and
        // counting them would keep the thread busy with nothing to do.
        return m_listDirty || m_spaceDirty || m_activeDirty || m_desktopDirty || !m_dirty.empty() ||
               !m_iconDirty.empty() || !m_changed.empty() || !m_subtract.empty();
    }
    bool broken() const { return !m_c.ok(); }
    // The focus itself is of no interest. Any request with a reply would do, since waiting for the
    // reply also brings in the events sent ahead of it.
    void roundTrip()
    {
        XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    // Turning this on re-arms the damages that have reported once and been silent since: they move
    // to m_subtract, and takeIn() subtracts them. Turning it off touches nothing at once; each
    // damage goes quiet after its next notice.
    void tellEveryChange(bool every)
    {
        if (every == m_everyChange) return;
        m_everyChange = every;
        if (!every) return;
        m_subtract.insert(m_unarmed.begin(), m_unarmed.end());
        m_unarmed.clear();
        takeIn();
    }
    // Takes in every notice sent until now, its pixel changes untold.
    void forgetContentChanges()
    {
        roundTrip();
        // While this is set, a damage notice is still put down for subtracting or as unarmed, but
        // its window is not marked as changed.
        m_forgetting = true;
        drain();
        m_forgetting = false;
        if (pending()) takeIn();
    }

    // Reads what the notices named, hands the result over, and tells which
    // windows' pixels changed.
    void takeIn()
    {
        // Worked out first, because the marks it looks at are cleared one by one below.
        const bool listChanged = m_listDirty || m_spaceDirty || !m_dirty.empty() || m_activeDirty || m_desktopDirty;
        // The order of these steps matters: describing uses m_space, and both a new screen layout
        // and a new list add windows to m_dirty, so describeDirty() has to come after them.
        if (m_spaceDirty) {
            m_spaceDirty = false;
            X11Displays displays;
            m_space = CoordinateSpace::fromDisplays(displays.displays());
            // Frames are described in this coordinate space, so a new layout makes the known
            // descriptions out of date even where no window moved.
            for (const auto &[id, t] : m_windows) m_dirty.insert(id);
        }
        if (m_listDirty) readList();
        if (m_activeDirty) {
            m_activeDirty = false;
            const auto v = x11::cardinals(m_c, m_c.root(), m_c.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
            m_active = v.empty() ? 0 : v[0];
        }
        if (m_desktopDirty) {
            m_desktopDirty = false;
            const auto v = x11::cardinals(m_c, m_c.root(), m_c.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
            m_desktop = v.empty() ? std::nullopt : std::optional<int64_t>(v[0]);
        }
        if (!m_dirty.empty()) describeDirty();
        QHash<uint32_t, QImage> icons;
        // Comes after describeDirty(), which takes windows that turned out to be gone out of
        // m_iconDirty. A window whose icon can't be read gets an empty image, so that publish()
        // overwrites the former icon instead of keeping it.
        if (!m_iconDirty.empty()) {
            const std::vector<uint32_t> ids(m_iconDirty.begin(), m_iconDirty.end());
            m_iconDirty.clear();
            X11WindowIcon reader;
            const auto read = reader.icons(ids, m_options.iconSize);
            for (size_t i = 0; i < ids.size(); ++i)
                if (m_windows.contains(ids[i]))
                    icons.insert(ids[i], i < read.size() && read[i] ? atMostSide(*read[i], m_options.iconSize) : QImage());
        }
        // Drawing alone publishes nothing and leaves the serial as it was.
        if (listChanged || !icons.isEmpty() || m_first) {
            ++m_serial;
            // Published before the callback below, so a callback that calls snapshot() finds a
            // state at least as new as the change it is told of.
            m_owner.publish(snapshot(), std::move(icons), m_first);
            m_first = false;
        }
        // Subtracting the whole region empties the damage, and the next drawing then sends a
        // notice again. Done before the callback runs, so that drawing during the callback is
        // reported in a later round rather than lost.
        for (uint32_t damage : m_subtract) xcb_damage_subtract(m_c, damage, XCB_NONE, XCB_NONE);
        m_subtract.clear();
        xcb_flush(m_c);
        if (!m_changed.empty() && m_options.contentChanged) {
            std::vector<uint32_t> changed;
            for (uint32_t id : m_changed)
                if (m_windows.contains(id)) changed.push_back(id);
            m_changed.clear();
            // Runs on the watch's thread with m_mutex free. A callback that called
            // forgetContentChanges() would wait for the very thread it runs on.
            if (!changed.empty()) m_options.contentChanged(changed);
        }
        // Needed without a callback too: new and mapped windows are marked regardless, and a mark
        // left here would keep pending() true and the loop in run() spinning.
        m_changed.clear();
    }

private:
    void setUpDamage()
    {
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_c, &xcb_damage_id);
        if (!ext || !ext->present) return;
        // The extension expects a client to agree on a version before it uses other damage
        // requests.
        XReply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(m_c, xcb_damage_query_version(m_c, 1, 1), nullptr));
        if (!version) return;
        // The server hands out extension event numbers at run time, so handle() compares with this
        // value ahead of its switch; it can't be a case label.
        m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
        m_damageOk = true;
        // No window is kept off screen for this: drawing into a frame's
        // children reaches the screen, and so counts as damage to the frame,
        // wherever the frame can be seen.
    }

    // Accepts a client or its frame. Returns 0 for a window that is neither, which works as "none"
    // because no X window has the id 0.
    uint32_t clientOf(xcb_window_t w) const
    {
        if (m_windows.contains(w)) return w;
        const auto it = m_frames.find(w);
        return it == m_frames.end() ? 0 : it->second;
    }

    // Sorts a notice into marks and leaves the reading to takeIn(), so ten configure notices for
    // one window in a batch end in a single new description.
    void handle(xcb_generic_event_t *e)
    {
        // The top bit marks events sent by another client, as window managers do with configure
        // notices: 150 (0x96) becomes 22, XCB_CONFIGURE_NOTIFY.
        const uint8_t type = e->response_type & 0x7f;
        if (m_damageOk && type == m_damageEvent) {
            const auto *d = reinterpret_cast<xcb_damage_notify_event_t *>(e);
            const auto it = m_damages.find(d->damage);
            // A notice still queued for a damage that has since been dropped finds no entry here
            // and is ignored.
            if (it != m_damages.end()) {
                if (!m_forgetting) m_changed.insert(it->second);
                // Left unsubtracted, the damage sends nothing more until it is.
                (m_everyChange ? m_subtract : m_unarmed).insert(d->damage);
            }
            return;
        }
        switch (type) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *p = reinterpret_cast<xcb_property_notify_event_t *>(e);
            if (p->window == m_c.root()) {
                if (p->atom == m_c.atom("_NET_CLIENT_LIST_STACKING") || p->atom == m_c.atom("_NET_CLIENT_LIST"))
                    m_listDirty = true;
                else if (p->atom == m_c.atom("_NET_ACTIVE_WINDOW")) m_activeDirty = true;
                else if (p->atom == m_c.atom("_NET_CURRENT_DESKTOP")) m_desktopDirty = true;
                return;
            }
            if (!m_windows.contains(p->window)) return;
            if (p->atom == m_c.atom("_NET_WM_ICON")) m_iconDirty.insert(p->window);
            else if (m_describedAtoms.contains(p->atom)) m_dirty.insert(p->window);
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // The root changing size means a new screen layout. For a framed client, both the
            // frame's notice and the client's own lead to the same id.
            const auto *c = reinterpret_cast<xcb_configure_notify_event_t *>(e);
            if (c->window == m_c.root()) m_spaceDirty = true;
            else if (const uint32_t id = clientOf(c->window)) m_dirty.insert(id);
            return;
        }
        case XCB_MAP_NOTIFY: {
            const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (const uint32_t id = clientOf(m->window)) {
                m_dirty.insert(id);
                // What a newly shown window displays counts as changed, whether or not a damage
                // notice follows.
                m_changed.insert(id);
            }
            return;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto *u = reinterpret_cast<xcb_unmap_notify_event_t *>(e);
            if (const uint32_t id = clientOf(u->window)) m_dirty.insert(id);
            return;
        }
        // A window manager wrapping a client in a frame, or taking it out, changes the frame id,
        // so the window is described again.
        case XCB_REPARENT_NOTIFY: {
            const auto *r = reinterpret_cast<xcb_reparent_notify_event_t *>(e);
            if (m_windows.contains(r->window)) m_dirty.insert(r->window);
            return;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *d = reinterpret_cast<xcb_destroy_notify_event_t *>(e);
            // Only clients are looked up here, not frames. The list is read again because
            // m_stacking still holds the destroyed id.
            if (m_windows.contains(d->window)) {
                forget(d->window);
                m_listDirty = true;
            }
            return;
        }
        // Errors arrive here as well, with type 0, such as one for a request on a window that was
        // destroyed meanwhile; they are dropped.
        default: return;
        }
    }

    // Removes the window from the maps and from the sets of pending work, so nothing later acts on
    // its id. The damage and the frame entry go first, since both are found through the entry
    // erased after them. m_stacking keeps the id until the next list; snapshot() skips it.
    void forget(uint32_t id)
    {
        const auto it = m_windows.find(id);
        if (it == m_windows.end()) return;
        dropDamage(it->second);
        m_frames.erase(it->second.info.frameId);
        m_windows.erase(it);
        m_dirty.erase(id);
        m_iconDirty.erase(id);
        m_changed.erase(id);
    }

    void dropDamage(Tracked &t)
    {
        if (!t.damage) return;
        xcb_damage_destroy(m_c, t.damage);
        m_damages.erase(t.damage);
        // A subtract left in the queue would name a damage that no longer exists.
        m_subtract.erase(t.damage);
        m_unarmed.erase(t.damage);
        t.damage = 0;
        t.damaged = 0;
    }

    void readList()
    {
        m_listDirty = false;
        auto list = x11::cardinals(m_c, m_c.root(), m_c.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        // Falls back to the plain client list, whose order is that of mapping rather than
        // stacking.
        if (list.empty()) list = x11::cardinals(m_c, m_c.root(), m_c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        const std::set<uint32_t> listed(list.begin(), list.end());
        // Collected first, because forget() erases from the map this loop walks.
        std::vector<uint32_t> gone;
        for (const auto &[id, t] : m_windows)
            if (!listed.contains(id)) gone.push_back(id);
        for (uint32_t id : gone) forget(id);
        // Notices are asked for before the window is read: a change after
        // the selection is seen, one before it is in what is read.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (uint32_t id : list) {
            // A window already known is not read again, so a mere change of stacking order costs
            // only the list itself.
            if (m_windows.contains(id)) continue;
            xcb_change_window_attributes(m_c, id, XCB_CW_EVENT_MASK, &mask);
            m_windows[id].info.id = id;
            m_dirty.insert(id);
            m_iconDirty.insert(id);
            m_changed.insert(id);
        }
        m_stacking = std::move(list);
    }

    // Reads the marked windows in one go and brings the frame map and the damages into line with
    // the result. A window missing from the result is taken to be gone.
    void describeDirty()
    {
        const std::vector<uint32_t> ids(m_dirty.begin(), m_dirty.end());
        m_dirty.clear();
        std::vector<WindowInfo> described = X11WindowList::describeMany(m_c, ids, m_space);
        std::set<uint32_t> alive;
        for (WindowInfo &info : described) {
            alive.insert(info.id);
            const auto it = m_windows.find(info.id);
            if (it == m_windows.end()) continue;
            Tracked &t = it->second;
            // The old frame may have been destroyed or put to other use, so its notices must no
            // longer lead to this client.
            if (t.info.frameId != info.frameId) m_frames.erase(t.info.frameId);
            // A client without a frame needs no entry, as clientOf() finds it by its own id.
            if (info.frameId != info.id) m_frames[info.frameId] = info.id;
            t.info = std::move(info);
            // True for a window's first description, where damaged is 0, and whenever its frame
            // was replaced: a damage stays tied to the window it was created on.
            if (m_damageOk && t.damaged != t.info.frameId) {
                dropDamage(t);
                t.damage = xcb_generate_id(m_c);
                t.damaged = t.info.frameId;
                // At this level the server sends one notice when the region stops being empty,
                // then none until it is subtracted, however much is drawn in between.
                xcb_damage_create(m_c, t.damage, t.damaged, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                m_damages[t.damage] = t.info.id;
                // Drawing done before the damage existed brought no notice, so the window is
                // reported as changed once.
                m_changed.insert(t.info.id);
            }
        }
        // Destroyed while being read: the list will say so too.
        for (uint32_t id : ids)
            if (!alive.contains(id) && m_windows.contains(id)) forget(id);
    }

    // Turns the bottom-first list into one with the front-most window first, while stackIndex
    // keeps the place in the original list: of A, B, C the result is C with 2, B with 1, A with 0.
    // Windows that are skipped leave gaps in the numbers.
    WindowWatch::Snapshot snapshot() const
    {
        WindowWatch::Snapshot s;
        s.windows.reserve(m_stacking.size());
        for (size_t i = m_stacking.size(); i-- > 0;) {
            const auto it = m_windows.find(m_stacking[i]);
            if (it == m_windows.end() || it->second.info.frameId == 0) continue;
            s.windows.push_back(it->second.info);
            s.windows.back().stackIndex = static_cast<int>(i);
        }
        s.currentDesktop = m_desktop;
        s.activeWindow = m_active;
        s.serial = m_serial;
        return s;
    }

    X11WindowWatch &m_owner;
    WindowWatch::Options m_options;
    // Created on the watch's thread along with the Follower. Event selections belong to a
    // connection, so those made here don't disturb the program's other connections.
    XConnection m_c;
    std::set<xcb_atom_t> m_describedAtoms;
    CoordinateSpace m_space;
    std::vector<uint32_t> m_stacking;  // bottom-most first
    std::unordered_map<uint32_t, Tracked> m_windows;
    std::unordered_map<xcb_window_t, uint32_t> m_frames;   // frame → client
    std::unordered_map<uint32_t, uint32_t> m_damages;      // damage → client
    // The first three hold client ids; m_subtract holds damage ids.
    std::set<uint32_t> m_dirty, m_iconDirty, m_changed, m_subtract;
    // Set from the start, so that the first takeIn() reads everything.
    bool m_listDirty = true, m_spaceDirty = true, m_activeDirty = true, m_desktopDirty = true;
    bool m_first = true;
    bool m_damageOk = false;
    bool m_forgetting = false;
    bool m_everyChange = false;
    std::set<uint32_t> m_unarmed;  // damages told once and not subtracted since
    uint8_t m_damageEvent = 0;
    uint32_t m_active = 0;
    std::optional<int64_t> m_desktop;
    // Goes up by one with each published snapshot, and starts over when the watch is started anew.
    uint64_t m_serial = 0;
};

}  // namespace

// A std::thread destroyed while still joinable ends the program, hence the stop here.
X11WindowWatch::~X11WindowWatch() { stop(); }

void X11WindowWatch::start(Options options)
{
    if (m_running) return;
    // A thread that ended on its own (the server went away) is joined first.
    if (m_thread.joinable()) stop();
    // Non-blocking, because run() reads it after each batch, whether or not anybody has written to
    // it.
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) return;
    // Set before the thread exists: run() clears it when its setup fails, and setting it
    // afterwards could overwrite that.
    m_running = true;
    m_stopping = false;
    m_thread = std::thread([this, options = std::move(options)]() mutable { run(std::move(options)); });
}

void X11WindowWatch::stop()
{
    if (m_thread.joinable()) {
        // Set before the write, so that the thread finds it once the write has woken it.
        m_stopping = true;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    // Closed only after the join, as the thread reads and polls this descriptor until it ends.
    if (m_wake >= 0) close(m_wake);
    m_wake = -1;
    m_running = false;
    m_stopping = false;
    // Taken after the join: the thread locks m_mutex on its way out, so joining with the lock held
    // would block both.
    std::lock_guard lock(m_mutex);
    m_snapshot.reset();
    m_icons.clear();
    m_synced.notify_all();
}

bool X11WindowWatch::isRunning() const { return m_running; }

// Returns the last published state without waiting; empty before the first one and after the watch
// has ended.
std::optional<WindowWatch::Snapshot> X11WindowWatch::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

void X11WindowWatch::tellEveryChange(bool every)
{
    m_everyChange = every;
    if (m_wake < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
}

void X11WindowWatch::forgetContentChanges()
{
    if (!m_running) return;
    // The ticket is drawn before the wake, so the pass that this wake causes covers it.
    const uint64_t ticket = ++m_forgetAsked;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
    // Until it is done, however late a busy machine makes it: a caller that
    // went on would have the watch forget, later, a change made after it.
    std::unique_lock lock(m_mutex);
    // Compares with >= because one pass can serve several callers: with tickets 3 and 4 asked for,
    // a pass that finished 4 releases both.
    m_synced.wait(lock, [&] { return m_forgetDone >= ticket || !m_running; });
}

void X11WindowWatch::forgot(uint64_t ticket)
{
    std::lock_guard lock(m_mutex);
    m_forgetDone = std::max(m_forgetDone, ticket);
    m_synced.notify_all();
}

// Waits until the thread has taken in what the server sent before the request. If the watch ends
// during the wait, the result is empty, since the snapshot is cleared on the way out.
std::optional<WindowWatch::Snapshot> X11WindowWatch::currentSnapshot()
{
    if (!m_running) return std::nullopt;
    const uint64_t ticket = ++m_syncAsked;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_wake, &one, sizeof one);
    std::unique_lock lock(m_mutex);
    // A watch still taking in its first reading of hundreds of windows is
    // waited for a while; past that, what it has is the answer.
    m_synced.wait_for(lock, std::chrono::seconds(2), [&] { return m_syncDone >= ticket || !m_running; });
    return m_snapshot;
}

void X11WindowWatch::synced(uint64_t ticket)
{
    std::lock_guard lock(m_mutex);
    m_syncDone = std::max(m_syncDone, ticket);
    m_synced.notify_all();
}

QImage X11WindowWatch::icon(uint32_t window) const
{
    std::lock_guard lock(m_mutex);
    // Gives a null image for a window that is unknown or has no icon.
    return m_icons.value(window);
}

// Merges the icons by window, as takeIn() passes just those it read this time; replaceIcons starts
// afresh for a thread's first snapshot.
void X11WindowWatch::publish(Snapshot snapshot, QHash<uint32_t, QImage> icons, bool replaceIcons)
{
    std::lock_guard lock(m_mutex);
    if (replaceIcons) m_icons.clear();
    for (auto it = icons.cbegin(); it != icons.cend(); ++it) m_icons.insert(it.key(), it.value());
    // Icons of windows no longer listed go with them.
    if (m_icons.size() > static_cast<qsizetype>(snapshot.windows.size())) {
        // New windows get an entry even without an icon, so more entries than windows means that
        // some belong to windows that have left.
        QHash<uint32_t, QImage> kept;
        for (const WindowInfo &w : snapshot.windows)
            if (const auto it = m_icons.constFind(w.id); it != m_icons.cend()) kept.insert(w.id, *it);
        m_icons = std::move(kept);
    }
    m_snapshot = std::move(snapshot);
}

void X11WindowWatch::run(Options options)
{
    Follower follower(*this, std::move(options));
    if (!follower.setUp()) {
        // The flag changes under the lock so that a caller between testing its condition and going
        // to sleep can't miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_synced.notify_all();
        return;
    }
    const int fd = xcb_get_file_descriptor(follower.connection());
    // The last forget ticket served. Without it, a wake for another reason would throw away pixel
    // changes nobody asked to forget.
    uint64_t forgotten = 0;
    for (;;) {
        const bool worked = follower.drain();
        if (worked) follower.takeIn();
        // Asked to stop or to catch up: looked at after every batch, so a
        // window drawing without pause never keeps a caller waiting.
        uint64_t count = 0;
        // Reading sets the eventfd's counter back to zero, so several writes may be answered by
        // one pass. None is lost by that, since what was asked for is stored apart from the wake.
        if (read(m_wake, &count, sizeof count) > 0) {
            if (m_stopping) break;
            follower.tellEveryChange(everyChangeAsked());
            if (const uint64_t forget = forgetAsked(); forget > forgotten) {
                follower.forgetContentChanges();
                forgot(forget);
                forgotten = forget;
            }
            // Everything the server sent before this answer is in the queue
            // once the answer is here.
            const uint64_t ticket = syncAsked();
            // The ticket is read before the round trip: a request made later is not counted as
            // served by this one, and its own write causes another pass.
            follower.roundTrip();
            if (follower.drain()) follower.takeIn();
            synced(ticket);
            continue;
        }
        if (worked) continue;  // reading may have brought more notices in
        // A broken connection brings no further events, and its descriptor could make poll()
        // return at once each time.
        if (follower.broken()) break;
        // Reached only when the last drain left no work. Events that xcb has already read from the
        // socket while waiting for a reply would not make fd readable, so sleeping earlier could
        // leave them unseen.
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    }
    {
        // The thread ends here but stays joinable until stop(), or a new start(), joins it.
        // Clearing the snapshot keeps callers from taking the last state for a current one.
        std::lock_guard lock(m_mutex);
        m_snapshot.reset();
        m_icons.clear();
        m_running = false;
        m_synced.notify_all();
    }
}
