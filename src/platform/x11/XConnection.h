#pragma once
#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// xcb replies are malloc'd: own them with free().
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using XReply = std::unique_ptr<T, FreeDeleter>;

// One xcb connection. Qt's connection belongs to the GUI thread; every other
// user (capture threads, hot keys, window operations) opens its own.
class XConnection {
public:
    // Opens $DISPLAY; check ok() before use.
    XConnection();
    explicit XConnection(const char *display);
    ~XConnection();
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool ok() const { return m_conn && !xcb_connection_has_error(m_conn); }
    xcb_connection_t *get() const { return m_conn; }
    operator xcb_connection_t *() const { return m_conn; }
    xcb_window_t root() const { return m_root; }
    xcb_screen_t *screen() const { return m_screen; }
    int screenNumber() const { return m_screenNumber; }

    // Atoms are interned on first use and cached.
    xcb_atom_t atom(const char *name);
    // Interns many at once: all requests are sent before any reply is read.
    void preload(const std::vector<const char *> &names);

    // A lazily opened connection owned by the calling thread.
    static XConnection &forThisThread();

private:
    void open(const char *display);
    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_screen_t *m_screen = nullptr;
    int m_screenNumber = 0;
    std::unordered_map<std::string, xcb_atom_t> m_atoms;
};

namespace x11 {
// Property readers; all return empty on any failure.
std::vector<uint32_t> cardinals(XConnection &c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type);
QString utf8Property(XConnection &c, xcb_window_t w, xcb_atom_t prop);
QByteArray rawProperty(XConnection &c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type);
// The 32-bit values of a property asked for earlier (so many windows' can be
// asked before any is read); empty when missing or of another format.
std::vector<uint32_t> propertyWords(xcb_connection_t *c, xcb_get_property_cookie_t cookie);
// A request to the window manager about `window` (an EWMH client message on
// the root), e.g. _NET_WM_STATE with its action and atoms.
void sendRootMessage(xcb_connection_t *c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                     std::initializer_list<uint32_t> data);
}  // namespace x11
