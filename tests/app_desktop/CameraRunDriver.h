#pragma once
// Runs the real program with the camera test pattern in place of a camera,
// and finds its override-redirect camera preview window on the X server
// (such windows are in no window manager list).
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingRunSetup.h"
#include "platform/x11/XConnection.h"

#include <QProcess>
#include <functional>
#include <xcb/xcb.h>

namespace camerarun {

// One run of the program with the camera test pattern in place of a camera,
// its recording notices read; killed at the end if still running.
class CameraVellumark : public realprocess::RecordingVellumark {
public:
    // `withPattern` false: the program's own cameras (none on these machines).
    bool start(bool withPattern = true)
    {
        return RecordingVellumark::start(withPattern ? QStringList{QStringLiteral("--uitesting-camera=testsrc2")}
                                                     : QStringList{});
    }
};

// The mapped top-level windows titled `title`, by root geometry.
inline std::vector<QRect> mappedWindowsTitled(const QString &title)
{
    XConnection c;
    std::vector<QRect> found;
    if (!c.ok()) return found;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, c.root()), nullptr));
    if (!tree) return found;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const xcb_atom_t netName = c.atom("_NET_WM_NAME"), utf8 = c.atom("UTF8_STRING");
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        XReply<xcb_get_property_reply_t> name(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, netName, utf8, 0, 256), nullptr));
        if (!name) continue;
        const QString text = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(name.get())),
                                               xcb_get_property_value_length(name.get()));
        if (text != title) continue;
        XReply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        XReply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        if (attrs && geo && attrs->map_state == XCB_MAP_STATE_VIEWABLE)
            found.emplace_back(geo->x, geo->y, geo->width, geo->height);
    }
    return found;
}

// The settings of a camera whose movie is placed after the recording (no
// live preview), for freshRecordings or storeRecordingConfig; `more` sets
// the rest.
inline std::function<void(RecordingConfig &)> cameraPlacedAfterRecording(
    std::function<void(RecordingConfig &)> more = {})
{
    return [more](RecordingConfig &c) {
        c.webcamEnabled = true;
        c.webcamPlacement = QStringLiteral("afterRecording");
        c.webcamLivePreview = false;
        if (more) more(c);
    };
}

}  // namespace camerarun
