// The window chooser lists the test client's windows as the user sees them
// and the chosen one is captured.
#include "OverlayTestSupport.h"
#include "capture/RecordableWindow.h"
#include "capture/StillCaptureService.h"
#include "common/QtPrinters.h"
#include "common/X11TestWindow.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/XConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void setWindowType(X11TestWindow &w, const char *type)
{
    XConnection &c = w.connection();
    const xcb_atom_t atom = c.atom(type);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w.id(), c.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &atom);
    xcb_flush(c);
}

std::vector<RecordableWindow> listNow()
{
    QObject context;
    std::optional<std::vector<RecordableWindow>> result;
    listRecordableWindows(&context, [&](std::vector<RecordableWindow> w) { result = std::move(w); });
    waitFor([&] { return result.has_value(); });
    return result.value_or(std::vector<RecordableWindow>{});
}

const RecordableWindow *find(const std::vector<RecordableWindow> &list, uint32_t id)
{
    for (const auto &w : list)
        if (w.id == id) return &w;
    return nullptr;
}

TEST(WindowChooser, ListsTheClientsWindowsWithTitlesAndLeavesOutSmallDockAndDesktop)
{
    X11TestWindow target({QRect(2000, 100, 400, 300), &X11TestWindow::pattern, "Chooser Target"});
    X11TestWindow untitled({QRect(300, 300, 200, 200), &X11TestWindow::pattern, ""});
    X11TestWindow tiny({QRect(100, 100, 60, 60), &X11TestWindow::pattern, "Tiny"});
    X11TestWindow dock({QRect(0, 1000, 1920, 80), &X11TestWindow::pattern, "Dock Bar"});
    X11TestWindow desktop({QRect(0, 0, 800, 600), &X11TestWindow::pattern, "Desktop Icons"});
    for (auto *w : {&target, &untitled, &tiny, &dock, &desktop}) ASSERT_TRUE(w->waitShown());
    setWindowType(dock, "_NET_WM_WINDOW_TYPE_DOCK");
    setWindowType(desktop, "_NET_WM_WINDOW_TYPE_DESKTOP");

    const auto list = listNow();
    const RecordableWindow *t = find(list, target.id());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, QStringLiteral("VellumarkTest — Chooser Target"));
    EXPECT_EQ(t->ownerName, QStringLiteral("VellumarkTest"));
    // Bottom-left based global points: the frame's top edge is at most at the client's top.
    WindowInfo info;
    ASSERT_TRUE(X11WindowList::describe(XConnection::forThisThread(), target.id(), info));
    EXPECT_EQ(t->bounds.x(), info.pixelFrame.x());
    EXPECT_EQ(t->bounds.y(), 1080 - (info.pixelFrame.y() + info.pixelFrame.height()));
    EXPECT_EQ(t->bounds.size(), QSizeF(info.pixelFrame.size()));

    const RecordableWindow *u = find(list, untitled.id());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->name, QStringLiteral("VellumarkTest"));
    EXPECT_EQ(find(list, tiny.id()), nullptr) << "below 80 × 80 points";
    EXPECT_EQ(find(list, dock.id()), nullptr);
    EXPECT_EQ(find(list, desktop.id()), nullptr);

    // Front to back: the last window mapped before the type changes comes before the first.
    const auto posOf = [&](uint32_t id) { return std::find_if(list.begin(), list.end(), [&](auto &w) { return w.id == id; }); };
    EXPECT_LT(posOf(untitled.id()), posOf(target.id()));

    // The server hands a closed client's window ids to the next client: let
    // the window manager forget these before another test makes windows.
    std::vector<uint32_t> ids;
    for (auto *w : {&target, &untitled, &tiny, &dock, &desktop}) {
        ids.push_back(w->id());
        w->destroy();
    }
    EXPECT_TRUE(waitFor([&] {
        auto &c = XConnection::forThisThread();
        for (uint32_t listed : x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))
            if (std::find(ids.begin(), ids.end(), listed) != ids.end()) return false;
        return true;
    }));
}

TEST(WindowChooser, TheChosenWindowIsCapturedAndCancelChoosesNothing)
{
    X11TestWindow other({QRect(100, 100, 300, 200), [](int, int) { return qRgb(0, 200, 0); }, "Same Name"});
    X11TestWindow target({QRect(600, 200, 320, 240), &X11TestWindow::pattern, "Same Name"});
    ASSERT_TRUE(other.waitShown());
    ASSERT_TRUE(target.waitShown());
    const auto list = listNow();
    ASSERT_NE(find(list, target.id()), nullptr);
    ASSERT_NE(find(list, other.id()), nullptr);

    // Cancel: nothing is chosen.
    bool called = false;
    QTimer::singleShot(200, [] {
        auto *dialog = qobject_cast<WindowChooserDialog *>(QApplication::activeModalWidget());
        if (dialog) dialog->reject();
    });
    presentWindowChooser("Capture Window", "Choose which window to capture.", "Capture", list,
                         [&](const RecordableWindow &) { called = true; }, true);
    QTest::qWait(50);
    EXPECT_FALSE(called);

    // Two windows with the same name: the chosen item's id decides.
    std::optional<RecordableWindow> chosen;
    QString popUpText, confirmText;
    QTimer::singleShot(200, [&] {
        auto *dialog = qobject_cast<WindowChooserDialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        popUpText = dialog->windowTitle();
        confirmText = dialog->confirmButton()->text();
        QComboBox *popUp = dialog->popUp();
        EXPECT_EQ(popUp->size(), QSize(360, 26));
        popUp->setCurrentIndex(popUp->findData(QVariant::fromValue(target.id())));
        dialog->confirmButton()->click();
    });
    presentWindowChooser("Capture Window", "Choose which window to capture.", "Capture", list,
                         [&](const RecordableWindow &w) { chosen = w; }, true);
    EXPECT_FALSE(chosen) << "the still-capture variant delivers on a later turn";
    ASSERT_TRUE(waitFor([&] { return chosen.has_value(); }));
    EXPECT_EQ(popUpText, QStringLiteral("Capture Window"));
    EXPECT_EQ(confirmText, QStringLiteral("Capture"));
    ASSERT_EQ(chosen->id, target.id());

    WindowInfo info;
    ASSERT_TRUE(X11WindowList::describe(XConnection::forThisThread(), chosen->id, info));
    StillCaptureService service;
    auto image = service.captureWindow(chosen->id);
    ASSERT_TRUE(image);
    const QPoint offset = info.clientPixelFrame.topLeft() - info.pixelFrame.topLeft();
    ASSERT_EQ(image->size(), info.pixelFrame.size()) << info.clientPixelFrame.x() << "," << info.clientPixelFrame.y() << " " << info.pixelFrame.x() << "," << info.pixelFrame.y();
    int bad = 0;
    for (int y = 0; y < 240; y += 5)
        for (int x = 0; x < 320; x += 5)
            if ((image->pixel(offset.x() + x, offset.y() + y) & 0xFFFFFF) != (X11TestWindow::pattern(x, y) & 0xFFFFFF)) ++bad;
    EXPECT_EQ(bad, 0);
}

}  // namespace
