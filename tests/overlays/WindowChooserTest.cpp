// The window chooser lists the test client's windows as the user sees them
// and the chosen one is captured; never this program's own windows; the
// window that had focus is offered first; many windows and a megabyte title
// neither stall the program nor widen the list.
#include "OverlayTestSupport.h"
#include "capture/RecordableWindow.h"
#include "capture_desktop/WindowCrowd.h"
#include "common/GuiStallProbe.h"
#include "capture/StillCaptureService.h"
#include "common/QtPrinters.h"
#include "common/X11TestWindow.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/XConnection.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>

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

// Asks the window manager to activate the window, as a pager does, and waits
// until it is the active window.
bool activate(uint32_t window)
{
    XConnection &c = XConnection::forThisThread();
    x11::sendRootMessage(c, c.root(), window, c.atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0});
    xcb_flush(c);
    return waitFor([&] { return X11WindowList().activeWindow() == window; });
}

// Destroys the windows and waits until the window manager has let go of
// them: the server hands a closed client's ids to the next client.
bool forget(std::initializer_list<X11TestWindow *> windows)
{
    std::vector<uint32_t> ids;
    for (X11TestWindow *w : windows) {
        ids.push_back(w->id());
        w->destroy();
    }
    return waitFor([&] {
        auto &c = XConnection::forThisThread();
        for (uint32_t listed : x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))
            if (std::find(ids.begin(), ids.end(), listed) != ids.end()) return false;
        return true;
    });
}

// Runs `look` on the chooser once it is on screen, then cancels it.
void whileChooserShown(const std::function<void(WindowChooserDialog &)> &look)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look] {
        auto *dialog = qobject_cast<WindowChooserDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()) return;
        poll->deleteLater();
        look(*dialog);
        dialog->reject();
    });
    poll->start(5);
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
    // A negative wait: a choice the cancel still reported would come in it.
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

TEST(WindowChooser, NeverListsThisProgramsOwnWindowsAndOffersFirstTheWindowThatHadFocus)
{
    X11TestWindow earlier({QRect(200, 150, 320, 240), &X11TestWindow::pattern, "Had Focus"});
    X11TestWindow later({QRect(700, 150, 320, 240), &X11TestWindow::pattern, "Opened Later"});
    ASSERT_TRUE(earlier.waitShown());
    ASSERT_TRUE(later.waitShown());
    ASSERT_TRUE(activate(earlier.id()));

    // This program's own windows come up after it: a panel floating above
    // every window, as the quick-access panel does, and an ordinary window,
    // which takes the focus.
    QWidget panel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel.setWindowTitle(QStringLiteral("Vellumark"));
    panel.setGeometry(1000, 600, 300, 200);
    QWidget main;
    main.setWindowTitle(QStringLiteral("Vellumark"));
    main.setGeometry(400, 400, 500, 350);
    panel.show();
    main.show();
    const uint32_t panelID = uint32_t(panel.winId()), mainID = uint32_t(main.winId());
    ASSERT_TRUE(waitFor([&] {
        int viewable = 0;
        for (const WindowInfo &w : X11WindowList().windows())
            if ((w.id == panelID || w.id == mainID) && w.viewable) ++viewable;
        return viewable == 2;
    })) << "our windows were never managed";

    for (const WindowInfo &w : X11WindowList().windows()) {
        const bool ours = w.id == panelID || w.id == mainID;
        if (ours || w.id == earlier.id() || w.id == later.id()) {
            EXPECT_EQ(w.ownWindow, ours) << w.title.toStdString();
        }
    }
    const auto list = listNow();
    EXPECT_EQ(find(list, panelID), nullptr) << "the floating panel is listed";
    EXPECT_EQ(find(list, mainID), nullptr) << "the main window is listed";
    ASSERT_NE(find(list, earlier.id()), nullptr);
    ASSERT_NE(find(list, later.id()), nullptr);

    // Whichever of ours holds the focus now, the window that had it before
    // is offered first, in the chooser too.
    const auto preselected = preselectedWindow(list, X11WindowList().activeWindow());
    EXPECT_EQ(preselected, earlier.id());
    WindowChooserDialog dialog(QStringLiteral("Capture Window"), QStringLiteral("Choose which window to capture."),
                               QStringLiteral("Capture"), list, nullptr, preselected);
    EXPECT_EQ(dialog.popUp()->currentData().value<uint32_t>(), earlier.id());
    EXPECT_EQ(dialog.popUp()->count(), int(list.size()));
    EXPECT_TRUE(forget({&earlier, &later}));
}

TEST(WindowChooser, TheWindowOfferedFirstIsTheActiveOneElseTheFrontMost)
{
    const std::vector<RecordableWindow> list{{30, "A — front", "A", {}}, {20, "B — middle", "B", {}}, {10, "C", "C", {}}};
    struct Case {
        const char *what;
        std::vector<RecordableWindow> windows;
        uint32_t active;
        std::optional<uint32_t> offered;
    };
    const Case cases[] = {
        {"the active window, also below others (a window kept above is in front)", list, 20, 20},
        {"one of our own windows active: the front-most", list, 99, 30},
        {"nothing active: the front-most", list, 0, 30},
        {"no windows", {}, 20, std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(preselectedWindow(c.windows, c.active), c.offered) << c.what;
}

TEST(WindowChooser, ManyWindowsAreAllListedALongTitleIsElidedAndTheProgramKeepsAnswering)
{
    WindowCrowd crowd(QByteArray(1 << 20, 'W'));
    ASSERT_TRUE(crowd.grow(150));
    const uint32_t longTitled = crowd.windows().front();

    GuiStallProbe probe;
    QObject context;
    std::optional<std::vector<RecordableWindow>> list;
    listRecordableWindows(&context, [&](std::vector<RecordableWindow> w) { list = std::move(w); });
    ASSERT_TRUE(GuiStallProbe::runUntil([&] { return list.has_value(); }));
    int items = -1, popUpWidth = -1, textWidth = -1;
    qsizetype textLength = -1;
    whileChooserShown([&](WindowChooserDialog &dialog) {
        QComboBox *popUp = dialog.popUp();
        items = popUp->count();
        const QString text = popUp->itemText(popUp->findData(QVariant::fromValue(longTitled)));
        textLength = text.size();
        textWidth = popUp->view()->fontMetrics().horizontalAdvance(text);
        popUp->showPopup();
        popUpWidth = popUp->view()->window()->width();
        popUp->hidePopup();
    });
    presentWindowChooser(QStringLiteral("Capture Window"), QStringLiteral("Choose which window to capture."),
                         QStringLiteral("Capture"), *list, nullptr, false);
    probe.stop();

    for (uint32_t w : crowd.windows()) EXPECT_NE(find(*list, w), nullptr) << "window " << w << " is not listed";
    EXPECT_EQ(items, int(list->size()));
    const RecordableWindow *named = find(*list, longTitled);
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->name.startsWith(QStringLiteral("CrowdWindow — WWWW")));
    EXPECT_GT(textLength, 10);
    EXPECT_LT(textLength, 300) << "the megabyte title is not elided";
    EXPECT_LE(textWidth, WindowChooserDialog::kItemTextWidth);
    EXPECT_GT(popUpWidth, 0);
    EXPECT_LT(popUpWidth, QGuiApplication::primaryScreen()->geometry().width() / 2) << "the list is as wide as the screen";
    // How long the GUI thread took to answer is the benchmark's to measure
    // (bench_window_chooser); here it answers every event posted meanwhile.
    EXPECT_GT(probe.posted(), 0);
    EXPECT_EQ(probe.answered(), probe.posted()) << "the GUI thread stopped answering while the list filled";
    RecordProperty("largest_gui_delay_ms", QByteArray::number(probe.largestDelayMs(), 'f', 1).toStdString());
    std::printf("largest GUI delay while %zu windows were listed and shown: %.1f ms\n", list->size(),
                probe.largestDelayMs());
}

}  // namespace
