// The clip editor's Expand in the real program: the editor grows to fill
// its monitor's work area, the window manager's frame included, so that no
// part of it (its status line at the foot) lies past the screen's edge.
#include "app_desktop/CaptionsEditorLayout.h"
#include "app_desktop/OpenInClipEditor.h"
#include "platform/x11/X11Displays.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace realprocess;

std::string describe(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// The work area of the monitor that holds `point`: the monitor less what the
// window manager keeps for panels (_NET_WORKAREA of the first desktop).
QRect workAreaAt(QPoint point)
{
    X11Displays provider;
    QRect monitor;
    for (const DisplayInfo &d : provider.displays())
        if (d.pixelFrame.contains(point)) monitor = d.pixelFrame;
    XConnection c;
    const auto area = x11::cardinals(c, c.root(), c.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    if (area.size() < 4) return monitor;
    return monitor.intersected(QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])));
}

}  // namespace

TEST(ClipEditorExpandRealProcess, TheExpandedEditorFillsTheWorkAreaFrameIncluded)
{
    const QString previousFolder = QDir::currentPath();
    // The open panel starts in the working folder, where the movie is.
    ASSERT_TRUE(QDir::setCurrent(QDir::homePath()));
    struct Back {
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{previousFolder};
    ASSERT_TRUE(makeMovie(inOpenPanelFolder(QStringLiteral("tall.mp4")), QStringLiteral("320x240"), 2));
    Input input;
    ASSERT_TRUE(input.ok()) << "needs the test desktop and libxcb-xtest";
    RealVellumark app;
    ASSERT_TRUE(app.start());
    const auto editor = openInClipEditor(app, input, QStringLiteral("tall.mp4"));
    ASSERT_TRUE(editor.has_value());
    const QRect area = workAreaAt(editor->pixelFrame.center());
    ASSERT_TRUE(area.isValid());
    const auto expand = captionslayout::editorWidgetOffset(editor->clientPixelFrame.size(), QStringLiteral("clipExpand"));
    ASSERT_TRUE(expand.has_value());
    input.click(editor->clientPixelFrame.topLeft() + *expand);

    // Grown to the area's height, its frame (title bar and borders) inside.
    std::optional<WindowInfo> grown;
    EXPECT_TRUE(waitFor([&] {
        grown = app.settledWindow(editor->id, Settled::managed);
        return grown && grown->pixelFrame.height() > area.height() * 9 / 10 && area.contains(grown->pixelFrame);
    })) << "the expanded editor's frame is " << (grown ? describe(grown->pixelFrame) : "not on screen")
        << ", the work area " << describe(area);
}
