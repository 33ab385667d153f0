#pragma once
// Drives the real vellumark process on the test desktop as a user would:
// starts it, finds its windows in the X server, clicks and types through
// XTest, and waits for it to end. Shared by the desktop tests and the
// benchmarks.
#include "app/coordinator/AppState.h"
#include "app/shell/MainWindow.h"
#include "common/WhatsNewSeen.h"
#include "fakes/CoordinatorFakes.h"
#include "history/HistoryStore.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/XConnection.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <optional>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace realprocess {

// Waits for a state the program reaches by itself. The wait is long because it
// ends as soon as the state holds: a busy machine makes it slower, never wrong.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

// The program under test: the build's own, or VELLUMARK_BIN from the
// environment, or the one beside the calling program's build folder.
inline QString binary()
{
    if (const QByteArray bin = qgetenv("VELLUMARK_BIN"); !bin.isEmpty()) return QFile::decodeName(bin);
#ifdef VELLUMARK_BIN
    return QStringLiteral(VELLUMARK_BIN);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/vellumark");
#endif
}

// Key presses, pointer moves and clicks through XTest on a connection of
// its own. XTest is a test-only library, so it is looked up at run time.
class Input {
public:
    Input() : m_keymap(m_conn.get())
    {
        if (void *lib = dlopen("libxcb-xtest.so.0", RTLD_NOW))
            m_fake = reinterpret_cast<Fake>(dlsym(lib, "xcb_test_fake_input"));
    }
    bool ok() const { return m_conn.ok() && m_fake && m_keymap.ok(); }

    // Presses the keys in order and releases them in reverse.
    void chord(std::initializer_list<xkb_keysym_t> keys)
    {
        std::vector<xcb_keycode_t> codes;
        for (xkb_keysym_t sym : keys) codes.push_back(m_keymap.keyCodeForKeysym(sym).value_or(0));
        for (xcb_keycode_t code : codes) send(XCB_KEY_PRESS, code);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it) send(XCB_KEY_RELEASE, *it);
        sync();
    }
    void moveTo(QPoint rootPixel)
    {
        m_fake(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_conn.root(), int16_t(rootPixel.x()),
               int16_t(rootPixel.y()), 0);
        sync();
    }
    void click(QPoint rootPixel, uint8_t button = 1)
    {
        // Paces input: a click where the last one went, with the same button,
        // within the double-click interval would reach the program as a
        // double click, not as a click of its own.
        if (m_lastClick.isValid() && button == m_lastButton && (rootPixel - m_lastAt).manhattanLength() <= 10) {
            const qint64 left = doubleClickInterval() + 100 - m_lastClick.elapsed();
            if (left > 0) QThread::msleep(left);
        }
        moveTo(rootPixel);
        send(XCB_BUTTON_PRESS, button);
        send(XCB_BUTTON_RELEASE, button);
        sync();
        m_lastClick.start();
        m_lastAt = rootPixel;
        m_lastButton = button;
    }
    // A drag with the left button held, in `steps` moves from `from` to `to`.
    void drag(QPoint from, QPoint to, int steps = 10)
    {
        moveTo(from);
        send(XCB_BUTTON_PRESS, 1);
        sync();
        for (int step = 1; step <= steps; ++step) {
            // Paces the moves as a hand makes them, so that the program sees
            // a drag and not one jump.
            QThread::msleep(20);
            moveTo(from + (to - from) * step / steps);
        }
        send(XCB_BUTTON_RELEASE, 1);
        sync();
    }

private:
    using Fake = xcb_void_cookie_t (*)(xcb_connection_t *, uint8_t, uint8_t, uint32_t, xcb_window_t, int16_t, int16_t,
                                       uint8_t);
    void send(uint8_t type, uint8_t detail) { m_fake(m_conn, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0); }
    static int doubleClickInterval()
    {
        // Qt's and GTK's default, where this process can't ask its own style.
        auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        return gui ? gui->styleHints()->mouseDoubleClickInterval() : 400;
    }
    // Returns once the server has handled everything sent so far.
    void sync() { XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    XConnection m_conn;
    X11Keymap m_keymap;
    Fake m_fake = nullptr;
    QElapsedTimer m_lastClick;
    QPoint m_lastAt;
    uint8_t m_lastButton = 0;
};

// Runs `probe` with the server grabbed: other clients' requests wait until
// it is done, so a grab the probe takes and gives back can never make
// theirs fail in between.
template <typename Probe>
auto withServerGrabbed(XConnection &conn, Probe probe)
{
    xcb_grab_server(conn);
    const auto result = probe();
    xcb_ungrab_server(conn);
    XReply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    return result;
}

// Whether another client holds a passive grab of this key combination on the
// root window: a grab of our own is refused with BadAccess. A grab that was
// granted to us is given up at once, before anyone else can ask for it.
inline bool keyGrabbedElsewhere(xkb_keysym_t sym, uint16_t modifiers)
{
    XConnection conn;
    if (!conn.ok()) return false;
    X11Keymap keymap(conn.get());
    const auto code = keymap.keyCodeForKeysym(sym);
    if (!code) return false;
    return withServerGrabbed(conn, [&] {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(conn, 1, conn.root(), modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(conn, cookie)) {
            const bool refused = error->error_code == XCB_ACCESS;
            free(error);
            return refused;
        }
        xcb_ungrab_key(conn, *code, conn.root(), modifiers);
        return false;
    });
}

// Waits until a global shortcut is registered (the program holds its key
// grab), so that a press of it cannot arrive before the program listens.
inline bool waitForShortcut(xkb_keysym_t sym, uint16_t modifiers, int timeoutMs = 30000)
{
    return waitFor([&] { return keyGrabbedElsewhere(sym, modifiers); }, timeoutMs);
}

// The default recording shortcut, Ctrl+Shift+Super+R.
inline bool waitForRecordShortcut()
{
    return waitForShortcut(XKB_KEY_r, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
}

// The default full-screen capture shortcut, Shift+Super+7.
inline bool waitForFullscreenShortcut()
{
    return waitForShortcut(XKB_KEY_7, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
}

// Whether another client holds the keyboard grabbed, as the program's
// overlays do while they take keys: a grab of our own is refused. A grab
// granted to us is given up at once.
inline bool keyboardGrabbedElsewhere()
{
    XConnection conn;
    if (!conn.ok()) return false;
    return withServerGrabbed(conn, [&] {
        XReply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
            conn, xcb_grab_keyboard(conn, 0, conn.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        if (!grab) return false;
        if (grab->status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(conn, XCB_CURRENT_TIME);
        return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    });
}

inline bool waitForKeyboardGrab(int timeoutMs = 30000)
{
    return waitFor(keyboardGrabbedElsewhere, timeoutMs);
}

// Read-only looks at the X server's windows.
class Screen {
public:
    bool ok() const { return m_conn.ok(); }

    // A managed, viewable window of the process with exactly this title.
    std::optional<WindowInfo> window(qint64 pid, const QString &title)
    {
        for (const WindowInfo &w : m_lister.windows())
            if (w.pid == pid && w.title == title && w.viewable) return w;
        return std::nullopt;
    }
    // The same, of one type (a main window beside a panel of the same title).
    std::optional<WindowInfo> window(qint64 pid, const QString &title, WindowType type)
    {
        for (const WindowInfo &w : m_lister.windows())
            if (w.pid == pid && w.title == title && w.viewable && w.type == type) return w;
        return std::nullopt;
    }
    // A managed, viewable window, by its id.
    std::optional<WindowInfo> window(uint32_t id)
    {
        for (const WindowInfo &w : m_lister.windows())
            if (w.id == id && w.viewable) return w;
        return std::nullopt;
    }
    bool exists(uint32_t window)
    {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, window), nullptr));
        return a != nullptr;
    }
    // True when the keyboard focus is on the window or inside it.
    bool hasFocus(uint32_t window)
    {
        XReply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
        for (xcb_window_t w = f ? f->focus : XCB_NONE; w != XCB_NONE && w != m_conn.root();) {
            if (w == window) return true;
            XReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
            if (!t) return false;
            w = t->parent;
        }
        return false;
    }
    // The window manager's active window (_NET_ACTIVE_WINDOW), 0 when none.
    uint32_t activeWindow() { return m_lister.activeWindow(); }
    // Whether the window manager has taken the window in (it carries WM_STATE).
    bool isManaged(xcb_window_t w)
    {
        return !x11::rawProperty(m_conn, w, m_conn.atom("WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY).isEmpty();
    }
    // Whether the top-most window at a root pixel is one of the process's
    // overlays: its own viewable top-level window that no window manager
    // frames (override-redirect), as its pickers and selection screens are.
    bool overlayAt(qint64 pid, QPoint rootPixel)
    {
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_conn.root()), nullptr));
        if (!tree) return false;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            XReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, children[i]), nullptr));
            XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, children[i]), nullptr));
            if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (!QRect(g->x, g->y, g->width, g->height).contains(rootPixel)) continue;
            return a->override_redirect && ownedBy(children[i], pid);
        }
        return false;
    }
    // What the test saw of a window it waited for, for failure messages.
    std::string describe(qint64 pid, const QString &title)
    {
        const auto w = window(pid, title);
        if (!w) return "\"" + title.toStdString() + "\" is not on screen";
        return describe(*w);
    }
    std::string describe(const WindowInfo &found)
    {
        const auto w = window(found.id);
        if (!w) return QStringLiteral("0x%1 is not on screen").arg(found.id, 0, 16).toStdString();
        const QString title = w->title;
        const QRect f = w->clientPixelFrame;
        return QStringLiteral("\"%1\" 0x%2 at %3,%4 %5x%6, %7, active window 0x%8, %9")
            .arg(title, QString::number(w->id, 16))
            .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
            .arg(isManaged(w->id) ? QStringLiteral("managed") : QStringLiteral("not managed"),
                 QString::number(activeWindow(), 16),
                 hasFocus(w->id) ? QStringLiteral("with the focus") : QStringLiteral("without the focus"))
            .toStdString();
    }
    // Whether a tray host owns the system tray selection of the screen.
    bool trayHostRunning()
    {
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(m_conn.screenNumber());
        XReply<xcb_get_selection_owner_reply_t> o(
            xcb_get_selection_owner_reply(m_conn, xcb_get_selection_owner(m_conn, m_conn.atom(name.constData())), nullptr));
        return o && o->owner != XCB_NONE;
    }
    // The centre, in root pixels, of the process's icon embedded in the tray:
    // its viewable window inside another window that the window manager does
    // not manage (no WM_STATE), unlike its main window and sheets.
    std::optional<QPoint> trayIconCentre(qint64 pid)
    {
        return find(m_conn.root(), true, [&](xcb_window_t w, const xcb_get_window_attributes_reply_t &) {
            return ownedBy(w, pid) && !isManaged(w) && parentOf(w) != m_conn.root();
        });
    }
    // The centre of an open popup menu of the process: its override-redirect
    // top-level window that is not a tooltip.
    std::optional<QPoint> popupMenuCentre(qint64 pid)
    {
        const xcb_atom_t tooltip = m_conn.atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
        return find(m_conn.root(), false, [&](xcb_window_t w, const xcb_get_window_attributes_reply_t &a) {
            if (!a.override_redirect || !ownedBy(w, pid)) return false;
            for (uint32_t type : x11::cardinals(m_conn, w, m_conn.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM))
                if (type == tooltip) return false;
            return true;
        });
    }

private:
    xcb_window_t parentOf(xcb_window_t w)
    {
        XReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, w), nullptr));
        return t ? t->parent : XCB_NONE;
    }
    bool ownedBy(xcb_window_t w, qint64 pid)
    {
        const auto pids = x11::cardinals(m_conn, w, m_conn.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        return !pids.empty() && qint64(pids[0]) == pid;
    }
    // Over the viewable windows below `top` (its children only, or the whole
    // tree depth-first), the centre of the first that matches, in root pixels.
    template <typename Match>
    std::optional<QPoint> find(xcb_window_t top, bool wholeTree, const Match &match)
    {
        XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, top), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            const xcb_window_t w = children[i];
            XReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr));
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (match(w, *a)) {
                XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_conn, xcb_get_geometry(m_conn, w), nullptr));
                XReply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
                    m_conn, xcb_translate_coordinates(m_conn, w, m_conn.root(), 0, 0), nullptr));
                if (!g || !t) return std::nullopt;
                return QPoint(t->dst_x + g->width / 2, t->dst_y + g->height / 2);
            }
            if (!wholeTree) continue;
            if (auto inside = find(w, true, match)) return inside;
        }
        return std::nullopt;
    }

    XConnection m_conn;
    X11WindowList m_lister;
};

// How far a window has come before a test acts on it: on screen and taken
// in by the window manager, or also the active window holding the keyboard.
enum class Settled { managed, active };

// A window once the window manager has taken it in (WM_STATE), for `active`
// made it the active window with the keyboard focus inside it, and its frame
// has stayed where it is for a moment: the window manager and the toolkit may
// still move a window that has just come up. Nothing when that never
// happens; Screen::describe says what there was. `find` looks the window up.
inline std::optional<WindowInfo> settledWindow(Screen &screen, const std::function<std::optional<WindowInfo>()> &find,
                                               Settled settled = Settled::active, int timeoutMs = 30000)
{
    std::optional<WindowInfo> w;
    std::pair<QRect, QRect> frames;
    QElapsedTimer unmoved;
    const bool done = waitFor([&] {
        w = find();
        const bool ready = w && screen.isManaged(w->id) &&
                           (settled == Settled::managed || (screen.activeWindow() == w->id && screen.hasFocus(w->id)));
        const auto now = ready ? std::pair(w->pixelFrame, w->clientPixelFrame) : std::pair<QRect, QRect>();
        if (!ready || now != frames) {
            frames = now;
            if (ready) unmoved.start();
            else unmoved.invalidate();
            return false;
        }
        // A check that nothing happens: the frame keeps still this long.
        return unmoved.elapsed() >= 250;
    }, timeoutMs);
    return done ? w : std::nullopt;
}

// The process's window with this title, settled.
inline std::optional<WindowInfo> settledWindow(Screen &screen, qint64 pid, const QString &title,
                                               Settled settled = Settled::active, int timeoutMs = 30000)
{
    return settledWindow(screen, [&] { return screen.window(pid, title); }, settled, timeoutMs);
}

// The window with this id, settled (when the program has more than one
// window of the same title).
inline std::optional<WindowInfo> settledWindow(Screen &screen, uint32_t id, Settled settled = Settled::active,
                                               int timeoutMs = 30000)
{
    return settledWindow(screen, [&] { return screen.window(id); }, settled, timeoutMs);
}

// Asks the window manager to close the window, as its close button does.
inline void closeThroughWindowManager(uint32_t window)
{
    XConnection conn;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = conn.atom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2;  // a pager or a user's action
    xcb_send_event(conn, 0, conn.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    // A round trip before the connection goes: the server may notice a
    // closed connection before it reads what was still in the socket, and
    // the request would be lost.
    XReply<xcb_get_input_focus_reply_t> done(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

// The window manager's state atoms of a window, as xprop prints them.
inline QString netWmState(uint32_t window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(5000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

// Stores the taskbar preference where the program reads it at start.
inline void storeShowInTaskbar(bool show)
{
    SettingsStore settings;
    settings.setData(QStringLiteral("general.preferences"), show ? "{\"showDockIcon\":true}" : "{\"showDockIcon\":false}");
}

// A coordinator of this test process: its files in `dir`, alerts answered by a double.
inline AppStateDependencies coordinatorDependencies(const QTemporaryDir &dir)
{
    AppStateDependencies d;
    d.defaults = std::make_shared<SettingsStore>(dir.filePath("settings.conf"));
    d.defaults->setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
    d.historyURL = dir.filePath("history.json");
    d.libraryRoot = dir.path();
    d.defaultCapturesDirectory = dir.filePath("Pictures");
    d.temporaryFolder = dir.filePath("tmp");
    d.alerts = std::make_shared<FakeAlerts>();
    return d;
}

// Where a widget of the main window lies: the same main window is built in
// this process, on the same display with the same style and fonts, laid out
// at the real window's client size without being shown on screen, and the
// widget's centre is read relative to the window.
// `acceptedLegal` false lays out the legal gate in place of the content.
inline std::optional<QPoint> mainWindowWidgetOffset(QSize clientSize, const QString &objectName, bool acceptedLegal = true)
{
    QTemporaryDir dir;
    SystemHotkeyCenter center(std::make_unique<FakeKeyGrabber>());
    AppStateDependencies d = coordinatorDependencies(dir);
    d.hotkeyCenter = &center;
    d.windowPeek = std::make_shared<FakeSwitcher>();
    d.snapPalette = std::make_shared<FakeSnapPalette>();
    d.watchMemoryPressure = false;
    AppState state(std::move(d));
    MainWindow window(state, acceptedLegal);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(clientSize);
    window.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *widget = window.findChild<QWidget *>(objectName);
    if (!widget || !widget->isVisible()) return std::nullopt;
    // A check box answers on its box and label only, not across its whole row.
    if (qobject_cast<QCheckBox *>(widget)) return widget->mapTo(&window, QPoint(8, widget->height() / 2));
    return widget->mapTo(&window, widget->rect().center());
}

enum class QuitWay { ctrlQ, sigterm, trayQuit };

inline const char *name(QuitWay way)
{
    switch (way) {
    case QuitWay::ctrlQ: return "Ctrl+Q";
    case QuitWay::sigterm: return "SIGTERM";
    case QuitWay::trayQuit: return "the tray's Quit";
    }
    return "?";
}

inline QString historyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vellumark/history.json");
}

// The entries of the history file on disk.
inline QJsonArray historyItems()
{
    QFile f(historyFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("items").toArray();
}

// The file names listed in the history file on disk.
inline QStringList historyFileNames()
{
    QStringList names;
    for (const QJsonValue &item : historyItems()) names << item.toObject().value("fileName").toString();
    return names;
}

// Writes a file per name into `folder` (a real PNG, or an empty file when
// only its existence matters) and a history file listing them, the last
// name newest.
inline bool seedHistory(const QString &folder, const QStringList &names, bool realImages = true)
{
    // The history written here is the whole story: no capture an earlier run
    // left in the default captures folder may be found missing from it.
    QDir(QDir::homePath() + QStringLiteral("/Pictures/Vellumark")).removeRecursively();
    QDir().mkpath(folder);
    QDir().mkpath(QFileInfo(historyFile()).path());
    HistoryStore store;
    store.retentionDays = 0;
    QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-10 * names.size() - 60);
    for (const QString &fileName : names) {
        if (realImages) {
            QImage image(16, 12, QImage::Format_ARGB32);
            image.fill(Qt::darkCyan);
            if (!image.save(folder + "/" + fileName, "PNG")) return false;
        } else if (QFile touch(folder + "/" + fileName); !touch.open(QIODevice::WriteOnly)) {
            return false;
        }
        HistoryItem item;
        item.id = QUuid::createUuid();
        item.createdAt = when = when.addSecs(10);
        item.fileName = fileName;
        item.fileURL = folder + "/" + fileName;
        item.pixelWidth = 16;
        item.pixelHeight = 12;
        store.items.prepend(item);
    }
    const auto encoded = HistoryStore::encode(store);
    QFile f(historyFile());
    return encoded && f.open(QIODevice::WriteOnly) && f.write(*encoded) == encoded->size();
}

// One run of the program, ended by SIGKILL if it is still there at the end.
class RealVellumark {
public:
    static constexpr auto kMainTitle = "Vellumark";
    static constexpr auto kHistorySheetTitle = "How History works";

    // Whether the start marks the newest release notes read first, or leaves
    // the what's-new record as the test stored it.
    enum class WhatsNew { seen, asStored };

    // `fresh`: the first-run folder question is still to be answered;
    // otherwise it is answered beforehand, as after a first run.
    bool start(bool fresh = false, WhatsNew whatsNew = WhatsNew::seen)
    {
        if (!fresh) {
            SettingsStore settings;
            settings.setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
        }
        if (whatsNew == WhatsNew::seen) testlaunch::markWhatsNewSeen();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(binary(), {QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")});
        if (!m_process.waitForStarted()) return false;
        return waitFor([&] { return (m_main = m_screen.window(pid(), kMainTitle)).has_value(); });
    }
    qint64 pid() const { return m_process.processId(); }
    const std::optional<WindowInfo> &mainWindow() const { return m_main; }
    // A window of the program with this title, once it is on screen.
    std::optional<WindowInfo> waitForWindow(const QString &title, int timeoutMs = 30000)
    {
        std::optional<WindowInfo> found;
        waitFor([&] { return (found = m_screen.window(pid(), title)).has_value(); }, timeoutMs);
        return found;
    }
    // The centre of the program's tray icon, once a tray host shows it.
    std::optional<QPoint> trayIcon()
    {
        std::optional<QPoint> icon;
        waitFor([&] { return (icon = m_screen.trayIconCentre(pid())).has_value(); });
        return icon;
    }
    bool popupMenuOpen() { return m_screen.popupMenuCentre(pid()).has_value(); }

    // A window of the program, taken in by the window manager and settled (see settledWindow).
    std::optional<WindowInfo> settledWindow(const QString &title, Settled settled = Settled::active, int timeoutMs = 30000)
    {
        return realprocess::settledWindow(m_screen, pid(), title, settled, timeoutMs);
    }
    // What the test saw of one of the program's windows, for failure messages.
    std::string describe(const QString &title) { return m_screen.describe(pid(), title); }
    std::string describe(const WindowInfo &window) { return m_screen.describe(window); }
    std::optional<WindowInfo> settledWindow(uint32_t id, Settled settled = Settled::active)
    {
        return realprocess::settledWindow(m_screen, id, settled);
    }
    // The main window, settled: the normal window of its title (the capture's
    // quick-access panel bears the same title).
    std::optional<WindowInfo> settledMainWindow()
    {
        return realprocess::settledWindow(
            m_screen, [&] { return m_screen.window(pid(), QString::fromLatin1(kMainTitle), WindowType::normal); });
    }

    // Clicks the History page's Help button once, when the main window is
    // settled and active, and returns its sheet once that is on screen.
    std::optional<WindowInfo> openHistoryHelpSheet(Input &input)
    {
        const auto main = settledMainWindow();
        if (!main) return std::nullopt;
        m_main = main;
        const auto offset = mainWindowWidgetOffset(main->clientPixelFrame.size(), QStringLiteral("historyHelpButton"));
        if (!offset) return std::nullopt;
        m_lastClick = main->clientPixelFrame.topLeft() + *offset;
        input.click(m_lastClick);
        return waitForWindow(QString::fromLatin1(kHistorySheetTitle), 30000);
    }
    // Where the last click to open a sheet went, for failure messages.
    QPoint lastClick() const { return m_lastClick; }
    bool sheetHasFocus(const WindowInfo &sheet)
    {
        return waitFor([&] { return m_screen.hasFocus(sheet.id); });
    }

    // Opens the tray icon's menu with a right click; false when there is no
    // icon or no menu opened.
    bool openTrayMenu(Input &input)
    {
        std::optional<QPoint> icon;
        if (!waitFor([&] { return (icon = m_screen.trayIconCentre(pid())).has_value(); })) return false;
        std::optional<QPoint> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            input.click(*icon, 3);
            waitFor([&] { return (menu = m_screen.popupMenuCentre(pid())).has_value(); }, 3000);
        }
        if (!menu) return false;
        // Off the menu, so that no item is highlighted.
        input.moveTo(m_main ? m_main->clientPixelFrame.bottomLeft() + QPoint(20, -20) : QPoint(20, 20));
        return true;
    }

    // Asks the program to quit; false when the request could not be made.
    // The tray's Quit needs the tray menu open (openTrayMenu): with nothing
    // highlighted, Up selects its last item, "Quit Vellumark".
    bool requestQuit(QuitWay way, Input &input)
    {
        switch (way) {
        case QuitWay::ctrlQ: input.chord({XKB_KEY_Control_L, XKB_KEY_q}); return true;
        case QuitWay::sigterm: return ::kill(pid_t(pid()), SIGTERM) == 0;
        case QuitWay::trayQuit:
            input.chord({XKB_KEY_Up});
            input.chord({XKB_KEY_Return});
            return true;
        }
        return false;
    }
    // The exit code of a normal exit; -1 after a crash or when the process is
    // still running at the deadline.
    int waitForExit(int timeoutMs = 30000)
    {
        if (!m_process.waitForFinished(timeoutMs)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool windowExists(uint32_t id) { return m_screen.exists(id); }

    ~RealVellumark()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
    Screen m_screen;
    std::optional<WindowInfo> m_main;
    QPoint m_lastClick;
};

// A 440 Hz tone played into the default sink for `seconds`, so that system
// audio has something to record.
inline bool playTone(QProcess &tone, int seconds)
{
    tone.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                          QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("default")});
    return tone.waitForStarted();
}

}  // namespace realprocess
