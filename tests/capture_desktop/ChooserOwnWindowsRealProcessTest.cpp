// The real program with its quick-access panel up after a screenshot: the
// window chooser opened by its shortcut lists other programs' windows only,
// never the program's own, and offers first the window that had focus. What
// the chooser offers is read back the way a user sees it: every item in turn
// is confirmed with Capture, and the saved picture tells which window it was.
#include "app_desktop/RealProcessDriver.h"
#include "common/QtPrinters.h"
#include "platform/x11/X11WindowList.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <set>

namespace {

using realprocess::waitFor;

bool press(const char *keys) { return QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}) == 0; }

std::optional<WindowInfo> windowTitled(const QString &title, qint64 pid = 0)
{
    for (const WindowInfo &w : X11WindowList().windows())
        if (w.title == title && w.viewable && (pid == 0 || w.pid == pid)) return w;
    return std::nullopt;
}

// An xmessage window of its own size and title, as another program's window.
struct OtherProgram {
    QProcess process;
    std::optional<WindowInfo> window;
    bool start(const QString &title, const QString &geometry)
    {
        process.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, QStringLiteral("-geometry"), geometry,
                                                   QStringLiteral("A window of another program")});
        return process.waitForStarted() && waitFor([&] { return (window = windowTitled(title)).has_value(); });
    }
    ~OtherProgram()
    {
        process.kill();
        process.waitForFinished(30000);
    }
};

// The screenshots saved so far, as the program files them.
QString capturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Vellumark"); }
QStringList captures() { return QDir(capturesFolder()).entryList({QStringLiteral("*.png")}, QDir::Files); }

}  // namespace

TEST(ChooserOwnWindowsRealProcess, ListsOnlyOtherProgramsWindowsAndOffersFirstTheOneThatHadFocus)
{
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    const qint64 pid = app.pid();

    OtherProgram second, first;
    ASSERT_TRUE(second.start(QStringLiteral("Second program"), QStringLiteral("300x330+900+150")));
    ASSERT_TRUE(first.start(QStringLiteral("First program"), QStringLiteral("420x260+250+200")));
    // The user works in the first program's window.
    {
        XConnection &c = XConnection::forThisThread();
        x11::sendRootMessage(c, c.root(), first.window->id, c.atom("_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0});
        xcb_flush(c);
        ASSERT_TRUE(waitFor([&] { return X11WindowList().activeWindow() == first.window->id; }));
    }

    // Shift+Super+7 takes the screen and brings up the quick-access panel,
    // once the program holds its hot keys.
    constexpr uint16_t shiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
    ASSERT_TRUE(realprocess::waitForShortcut(XKB_KEY_7, shiftSuper)) << "Shift+Super+7 was never taken";
    ASSERT_TRUE(realprocess::waitForShortcut(XKB_KEY_2, shiftSuper)) << "Shift+Super+2 was never taken";
    ASSERT_TRUE(press("super+shift+7"));
    ASSERT_TRUE(waitFor([&] {
        for (const WindowInfo &w : X11WindowList().windows())
            if (w.pid == pid && w.viewable && w.type == WindowType::utility) return true;
        return false;
    })) << "no quick-access panel";

    // The program's windows on screen now, panel and main window among them.
    std::vector<WindowInfo> own;
    for (const WindowInfo &w : X11WindowList().windows())
        if (w.pid == pid && w.viewable) own.push_back(w);
    ASSERT_GE(own.size(), 2u);
    ASSERT_TRUE(waitFor([] { return !captures().isEmpty(); })) << "the screenshot is not in " << capturesFolder().toStdString();
    const auto whose = [&](const QImage &image) -> QString {
        for (const OtherProgram *p : {&first, &second})
            if (image.size() == p->window->pixelFrame.size()) return p->window->title;
        for (const WindowInfo &w : own)
            if (image.size() == w.pixelFrame.size()) return QStringLiteral("own: ") + w.title;
        return QStringLiteral("unknown %1×%2").arg(image.width()).arg(image.height());
    };

    // Item i of the chooser: Home, then Down i times (the first item as it
    // is offered, untouched), then Capture.
    QStringList offered;
    for (int item = 0; item < 5; ++item) {
        const QStringList before = captures();
        ASSERT_TRUE(press("super+shift+2"));
        std::optional<WindowInfo> chooser;
        ASSERT_TRUE(waitFor([&] { return (chooser = windowTitled(QStringLiteral("Capture Window"), pid)).has_value(); }))
            << "no chooser for item " << item;
        ASSERT_TRUE(app.sheetHasFocus(*chooser)) << "the chooser has no focus";
        if (item > 0) {
            ASSERT_TRUE(press("Home"));
            for (int down = 0; down < item; ++down) ASSERT_TRUE(press("Down"));
        }
        ASSERT_TRUE(press("Return"));
        QString saved;
        ASSERT_TRUE(waitFor([&] {
            for (const QString &name : captures())
                if (!before.contains(name)) saved = name;
            return !saved.isEmpty();
        })) << "item " << item << " was not captured";
        QImage image;
        ASSERT_TRUE(waitFor([&] { return image.load(QDir(capturesFolder()).filePath(saved)); }));
        const QString window = whose(image);
        // Down on the last item stays there: the list has ended.
        if (item > 1 && window == offered.back()) break;
        offered << window;
    }

    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.front(), QStringLiteral("First program")) << "offered first: " << offered.join(", ").toStdString();
    EXPECT_EQ(std::set<QString>(offered.begin(), offered.end()),
              (std::set<QString>{QStringLiteral("First program"), QStringLiteral("Second program")}))
        << "listed: " << offered.join(", ").toStdString();
}
