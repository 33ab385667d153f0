// A stand-in for another application in the window tests: opens top-level
// windows with the given class, titles and geometry (optionally drawing its
// own decorations with a shadow of the given widths inside the window, as
// client-side decorated toolkits do, and optionally a dock that reserves
// screen space), prints each window id on its own line, then
// "ready", and runs until stdin closes or it is terminated.
//
//   vm_window_client --class NAME [--no-pid]
//                    [--window TITLE X Y W H]...
//                    [--csd-window TITLE X Y W H L R T B]...
//                    [--dock X Y W H L R T B LS LE RS RE TS TE BS BE]...
//
// These change the window given just before them:
//   --color RRGGBB        its background (white otherwise)
//   --icon W H RRGGBB     a plain _NET_WM_ICON of that size (repeat for more sizes)
//   --forged-icon         a _NET_WM_ICON declaring 65535 × 65535 with two pixels of data
//   --skip-taskbar        kept off the taskbar (_NET_WM_STATE_SKIP_TASKBAR)
//   --minimized           mapped iconic (WM_HINTS initial state)
//   --desktop N           on desktop N (_NET_WM_DESKTOP)
//   --title-bytes N       a title of N bytes ("x" repeated) in place of its own
//   --size-hints MINW MINH MAXW MAXH INCW INCH BASEW BASEH
//                         sizes it allows (WM_NORMAL_HINTS), as a terminal
//                         asks for whole character cells
#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

struct WindowArgs {
    bool dock = false;
    bool csd = false;
    uint32_t shadow[4] = {};  // left, right, top, bottom
    std::string title;
    int x = 0, y = 0, w = 0, h = 0;
    uint32_t strut[12] = {};
    long color = -1;
    std::vector<uint32_t> icon;  // _NET_WM_ICON cardinals
    bool skipTaskbar = false;
    bool iconic = false;
    long desktop = -1;
    std::vector<int> sizeHints;  // min, max, increments, base: two each
};

uint32_t parseColor(const char *text)
{
    return static_cast<uint32_t>(strtoul(text, nullptr, 16)) & 0xFFFFFFu;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string klass = "VmTestClient";
    bool setPid = true;
    std::vector<WindowArgs> specs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--class" && i + 1 < argc) {
            klass = argv[++i];
        } else if (a == "--no-pid") {
            setPid = false;
        } else if (a == "--window" && i + 5 < argc) {
            WindowArgs s;
            s.title = argv[++i];
            s.x = atoi(argv[++i]);
            s.y = atoi(argv[++i]);
            s.w = atoi(argv[++i]);
            s.h = atoi(argv[++i]);
            specs.push_back(s);
        } else if (a == "--csd-window" && i + 9 < argc) {
            WindowArgs s;
            s.csd = true;
            s.title = argv[++i];
            s.x = atoi(argv[++i]);
            s.y = atoi(argv[++i]);
            s.w = atoi(argv[++i]);
            s.h = atoi(argv[++i]);
            for (auto &v : s.shadow) v = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 10));
            specs.push_back(s);
        } else if (a == "--dock" && i + 16 < argc) {
            WindowArgs s;
            s.dock = true;
            s.title = "dock";
            s.x = atoi(argv[++i]);
            s.y = atoi(argv[++i]);
            s.w = atoi(argv[++i]);
            s.h = atoi(argv[++i]);
            for (auto &v : s.strut) v = static_cast<uint32_t>(strtoul(argv[++i], nullptr, 10));
            specs.push_back(s);
        } else if (a == "--color" && i + 1 < argc && !specs.empty()) {
            specs.back().color = parseColor(argv[++i]);
        } else if (a == "--icon" && i + 3 < argc && !specs.empty()) {
            const uint32_t w = static_cast<uint32_t>(atoi(argv[++i]));
            const uint32_t h = static_cast<uint32_t>(atoi(argv[++i]));
            const uint32_t argb = 0xFF000000u | parseColor(argv[++i]);
            auto &icon = specs.back().icon;
            icon.push_back(w);
            icon.push_back(h);
            icon.insert(icon.end(), static_cast<size_t>(w) * h, argb);
        } else if (a == "--forged-icon" && !specs.empty()) {
            specs.back().icon = {65535, 65535, 0xFFFF0000u, 0xFFFF0000u};
        } else if (a == "--skip-taskbar" && !specs.empty()) {
            specs.back().skipTaskbar = true;
        } else if (a == "--minimized" && !specs.empty()) {
            specs.back().iconic = true;
        } else if (a == "--desktop" && i + 1 < argc && !specs.empty()) {
            specs.back().desktop = atol(argv[++i]);
        } else if (a == "--size-hints" && i + 8 < argc && !specs.empty()) {
            auto &h = specs.back().sizeHints;
            h.clear();
            for (int k = 0; k < 8; ++k) h.push_back(atoi(argv[++i]));
        } else if (a == "--title-bytes" && i + 1 < argc && !specs.empty()) {
            specs.back().title.assign(static_cast<size_t>(atol(argv[++i])), 'x');
        } else {
            fprintf(stderr, "vm_window_client: bad argument %s\n", a.c_str());
            return 2;
        }
    }

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING"), netPid = atom(c, "_NET_WM_PID"),
                     protocols = atom(c, "WM_PROTOCOLS"), deleteWindow = atom(c, "WM_DELETE_WINDOW"),
                     type = atom(c, "_NET_WM_WINDOW_TYPE"), typeDock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK"),
                     strutPartial = atom(c, "_NET_WM_STRUT_PARTIAL"), strut = atom(c, "_NET_WM_STRUT"),
                     gtkExtents = atom(c, "_GTK_FRAME_EXTENTS"), motifHints = atom(c, "_MOTIF_WM_HINTS"),
                     netIcon = atom(c, "_NET_WM_ICON"), netState = atom(c, "_NET_WM_STATE"),
                     skipTaskbar = atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), netDesktop = atom(c, "_NET_WM_DESKTOP");

    std::string wmClass = klass;
    for (auto &ch : wmClass) ch = static_cast<char>(tolower(ch));
    wmClass += '\0';
    wmClass += klass;
    wmClass += '\0';
    const uint32_t pid = static_cast<uint32_t>(getpid());

    std::vector<xcb_window_t> windows;
    for (const auto &s : specs) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t background = s.color >= 0 ? static_cast<uint32_t>(s.color) : screen->white_pixel;
        const uint32_t values[] = {background, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(s.x), static_cast<int16_t>(s.y),
                          static_cast<uint16_t>(s.w), static_cast<uint16_t>(s.h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(s.title.size()), s.title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, static_cast<uint32_t>(s.title.size()),
                            s.title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        if (setPid) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        // Ask the window manager to honour the given position and size.
        xcb_size_hints_t hints;
        memset(&hints, 0, sizeof hints);
        xcb_icccm_size_hints_set_position(&hints, 1, s.x, s.y);
        xcb_icccm_size_hints_set_size(&hints, 1, s.w, s.h);
        xcb_icccm_size_hints_set_min_size(&hints, 1, 1);
        if (const auto &h = s.sizeHints; h.size() == 8) {
            xcb_icccm_size_hints_set_min_size(&hints, h[0], h[1]);
            xcb_icccm_size_hints_set_max_size(&hints, h[2], h[3]);
            xcb_icccm_size_hints_set_resize_inc(&hints, h[4], h[5]);
            xcb_icccm_size_hints_set_base_size(&hints, h[6], h[7]);
        }
        xcb_icccm_set_wm_normal_hints(c, w, &hints);
        if (s.csd) {
            // No decorations from the window manager (Motif hints: the
            // decorations field, all off); the shadow is declared.
            const uint32_t motif[5] = {2, 0, 0, 0, 0};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motifHints, motifHints, 32, 5, motif);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, gtkExtents, XCB_ATOM_CARDINAL, 32, 4, s.shadow);
        }
        if (s.dock) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, type, XCB_ATOM_ATOM, 32, 1, &typeDock);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, strutPartial, XCB_ATOM_CARDINAL, 32, 12, s.strut);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, strut, XCB_ATOM_CARDINAL, 32, 4, s.strut);
        }
        if (!s.icon.empty())
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netIcon, XCB_ATOM_CARDINAL, 32,
                                static_cast<uint32_t>(s.icon.size()), s.icon.data());
        if (s.skipTaskbar) xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netState, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
        if (s.desktop >= 0) {
            const uint32_t d = static_cast<uint32_t>(s.desktop);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netDesktop, XCB_ATOM_CARDINAL, 32, 1, &d);
        }
        if (s.iconic) {
            xcb_icccm_wm_hints_t wmHints;
            memset(&wmHints, 0, sizeof wmHints);
            xcb_icccm_wm_hints_set_iconic(&wmHints);
            xcb_icccm_set_wm_hints(c, w, &wmHints);
        }
        xcb_map_window(c, w);
        windows.push_back(w);
    }
    xcb_flush(c);
    for (auto w : windows) printf("%u\n", w);
    printf("ready\n");
    fflush(stdout);

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents) {
            char buf[256];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;  // stdin closed: the test is done with us
        }
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                if (m->type == protocols && m->data.data32[0] == deleteWindow) {
                    xcb_destroy_window(c, m->window);
                    xcb_flush(c);
                    printf("closed %u\n", m->window);
                    fflush(stdout);
                }
            }
            free(e);
        }
        if (xcb_connection_has_error(c)) break;
    }
    xcb_disconnect(c);
    return 0;
}
