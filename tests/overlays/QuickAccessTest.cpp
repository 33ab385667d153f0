// The quick-access panel under the test desktop: place, replacement, the
// "e" shortcut, Copy through the real clipboard, Delete into the Trash and
// Show in Folder through the file manager's D-Bus interface.
#include "OverlayTestSupport.h"
#include "capture/QuickAccessOverlayController.h"
#include "platform/x11/X11OverlaySupport.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QUuid>
#include <gtest/gtest.h>

// Stands in for the desktop's file manager on the session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Collects the URIs from the calls in order of arrival; the test waits for it to fill.
    QStringList shown;
public slots:
    // D-Bus callers match the slot by its name and argument types, a string list and a string, so
    // neither can change. The second argument is ignored.
    void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};

namespace {

QString picturesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + "/Vellumark";
    QDir().mkpath(folder);
    return folder;
}

// The top left quarter is red and the rest blue, so a pixel from each part shows that the picture
// came through whole and the right way up.
QImage testImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(20, 120, 200));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), qRgb(250, 30, 30));
    return image;
}

// Writes a real PNG to disk, because the panel's preview, Copy and Delete work on the file. The
// random id keeps file names unique, so a capture does not collide with files left in the Pictures
// folder or the Trash by earlier tests.
StillCaptureResult makeCapture(QSize size = {800, 450})
{
    StillCaptureResult r;
    r.id = QUuid::createUuid();
    r.fileName = QStringLiteral("Vellumark-%1.png").arg(r.id.toString(QUuid::WithoutBraces));
    r.fileURL = picturesFolder() + "/" + r.fileName;
    r.pixelWidth = size.width();
    r.pixelHeight = size.height();
    EXPECT_TRUE(testImage(size).save(r.fileURL));
    return r;
}

// Counts visible panels by object name among the application's top-level widgets, so a replaced
// panel that is still shown would be noticed even though the controller no longer returns it.
int visiblePanels()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("quickAccessPanel") && w->isVisible()) ++n;
    return n;
}

// Shows captures with callbacks that just count their calls. The callbacks hold a pointer to the
// fixture, so TearDown dismisses the panel while the counters still exist.
struct QuickAccess : ::testing::Test {
    TestMonitors monitors;
    QuickAccessOverlayController controller;
    int annotated = 0, printed = 0, pinned = 0, deleted = 0;

    void SetUp() override { ASSERT_TRUE(monitors.ok); }
    void TearDown() override { controller.dismiss(); }

    // Without withDelete the delete callback is null, and the controller then moves the file to
    // the Trash itself.
    void show(const StillCaptureResult &r, bool withDelete = false)
    {
        controller.show(
            r, [this] { ++annotated; }, [this] { ++printed; }, [this] { ++pinned; },
            withDelete ? QuickAccessOverlayController::Callback([this] { ++deleted; }) : nullptr);
    }
    // Looks the button up by object name in the current panel, so a panel must be open.
    QWidget *button(const char *id) { return controller.panel()->findChild<QWidget *>(QString::fromLatin1(id)); }
    // Sends the event straight to the widget, without the X server, so what the click does
    // synchronously can be checked on the next line. It does not test focus or stacking; the tests
    // use xdo for that.
    void click(const char *id) { QTest::mouseClick(button(id), Qt::LeftButton); }
};

TEST_F(QuickAccess, AppearsBottomRightOnThePointersMonitorAndASecondCaptureReplacesIt)
{
    // The pointer has to be there before show, since it decides the monitor. The right monitor
    // starts at x = 1920, so 2500 lies on it.
    ASSERT_TRUE(xdo({"mousemove", "2500", "500"}));
    const auto first = makeCapture({800, 450});
    show(first);
    ASSERT_TRUE(controller.panel());
    ASSERT_TRUE(waitFor([&] { return x11overlay::isViewable(static_cast<uint32_t>(controller.panel()->winId())); }));
    // 460 × 282.5 points, 24 points in from the monitor's right and bottom edges.
    const QRect right = monitors.right.pixelFrame;
    // The height of 282.5 is rounded up to 283, and the top edge is worked out from the rounded
    // height.
    const QRect want(right.x() + right.width() - 24 - 460, right.y() + right.height() - 24 - 283, 460, 283);
    EXPECT_TRUE(waitFor([&] { return controller.panel()->geometry() == want; }))
        << controller.panel()->geometry().x() << "," << controller.panel()->geometry().y();
    // Where the X server has it, not only where Qt thinks it is.
    auto &c = XConnection::forThisThread();
    XReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<uint32_t>(controller.panel()->winId()), c.root(), 0, 0), nullptr));
    ASSERT_TRUE(at);
    EXPECT_EQ(QPoint(at->dst_x, at->dst_y), want.topLeft());
    EXPECT_EQ(controller.current()->id, first.id);
    // The window manager takes the request after it managed the window.
    EXPECT_TRUE(waitFor([&] { return windowDesktop(static_cast<uint32_t>(controller.panel()->winId())) == 0xFFFFFFFFu; }))
        << "on every desktop";
    // The preview arrives after the panel is already on screen, so it has to be waited for.
    ASSERT_TRUE(waitFor([&] { return !controller.view()->previewImage().isNull(); }));
    EXPECT_FALSE(controller.view()->previewFailed());

    // A second capture: one panel, the new capture, the new callbacks.
    ASSERT_TRUE(xdo({"mousemove", "300", "300"}));
    const auto second = makeCapture({100, 50});
    int newPrint = 0;
    // Just a print callback is given this time. The click below must raise newPrint and leave
    // printed at 0, which shows that the first capture's callbacks were dropped.
    controller.show(second, nullptr, [&] { ++newPrint; }, nullptr, nullptr);
    // Checked without waiting: the old panel must be hidden by the time show returns.
    EXPECT_EQ(visiblePanels(), 1);
    EXPECT_EQ(controller.current()->id, second.id);
    EXPECT_EQ(controller.panel()->size(), QSize(460, 260));
    const QRect left = monitors.left.pixelFrame;
    // QRect::right() is x + width - 1, hence the + 1. On a left monitor 1920 wide the panel's edge
    // is at 1896.
    EXPECT_TRUE(waitFor([&] { return controller.panel()->geometry().right() + 1 == left.width() - 24; }));
    click("quickAccessPrint");
    EXPECT_EQ(newPrint, 1);
    EXPECT_EQ(printed, 0);
    EXPECT_FALSE(controller.current());
    EXPECT_EQ(visiblePanels(), 0);
}

TEST_F(QuickAccess, TheEKeyOpensTheEditorAfterThePanelClosesShiftEDoesNot)
{
    show(makeCapture());
    QWidget *panel = controller.panel();
    // xdotool's key presses go to whichever window has the keyboard focus, so sending them earlier
    // could lose them.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == panel; })) << "the panel takes the keyboard";
    std::vector<bool> copies;
    QObject::connect(&controller, &QuickAccessOverlayController::copyFinished, [&](bool ok) { copies.push_back(ok); });
    ASSERT_TRUE(xdo({"key", "shift+e"}));
    // A real click on Copy after it: once the copy is done, the key before
    // it has been handled too (the server delivers in order).
    const QPoint copy = button("quickAccessCopy")->mapToGlobal(button("quickAccessCopy")->rect().center());
    // xdotool works in screen coordinates, hence the mapToGlobal above. Moving and clicking in one
    // call keeps the two in order.
    ASSERT_TRUE(xdo({"mousemove", QString::number(copy.x()), QString::number(copy.y()), "click", "1"}));
    ASSERT_TRUE(waitFor([&] { return !copies.empty(); })) << "the click after Shift+E never arrived";
    EXPECT_EQ(annotated, 0);
    ASSERT_TRUE(controller.panel());
    ASSERT_TRUE(xdo({"key", "e"}));
    ASSERT_TRUE(waitFor([&] { return annotated == 1; }));
    // Checked without waiting, as the panel must already be gone once the editor callback has run.
    EXPECT_FALSE(controller.panel());
    EXPECT_FALSE(controller.current());

    // Edit without an editor callback just closes.
    controller.show(makeCapture(), nullptr, nullptr, nullptr, nullptr);
    click("quickAccessAnnotate");
    EXPECT_FALSE(controller.panel());
}

TEST_F(QuickAccess, CopyPutsPngAndTiffOnTheClipboardOnlyWhenTheFileWasRead)
{
    const auto capture = makeCapture({640, 360});
    show(capture);
    // One entry per finished copy. Waiting on the size tells the second attempt from the first,
    // whatever its outcome.
    std::vector<bool> outcomes;
    QObject::connect(&controller, &QuickAccessOverlayController::copyFinished, [&](bool ok) { outcomes.push_back(ok); });
    click("quickAccessCopy");
    ASSERT_TRUE(waitFor([&] { return outcomes.size() == 1; }));
    EXPECT_TRUE(outcomes[0]);
    EXPECT_TRUE(controller.view()->copiedFlash());
    EXPECT_TRUE(controller.panel()) << "Copy keeps the panel open";

    // Read over a separate X connection, so the data takes the route it would take to another
    // program. The bytes are kept for the comparison at the end.
    const QByteArray png = readClipboardAs("image/png");
    const QImage fromPng = QImage::fromData(png, "PNG");
    ASSERT_FALSE(fromPng.isNull()) << "another client reads PNG data";
    EXPECT_EQ(fromPng.size(), QSize(640, 360));
    // The red quarter of a 640 × 360 picture covers x below 320 and y below 180, so (10, 10) is
    // red, 0xFA1E1E, and (600, 300) is blue, 0x1478C8. The mask drops the alpha byte.
    EXPECT_EQ(fromPng.pixel(10, 10) & 0xFFFFFF, 0xFA1E1Eu);
    EXPECT_EQ(fromPng.pixel(600, 300) & 0xFFFFFF, 0x1478C8u);
    const QImage fromTiff = QImage::fromData(readClipboardAs("image/tiff"), "TIFF");
    ASSERT_FALSE(fromTiff.isNull());
    EXPECT_EQ(fromTiff.size(), QSize(640, 360));

    // The file is gone: no "Copied", the failure is reported, the clipboard keeps what it had.
    ASSERT_TRUE(waitFor([&] { return !controller.view()->copiedFlash(); }));
    // The preview was loaded from this file before, so a second copy that succeeded would have
    // used old data instead of reading the file.
    ASSERT_TRUE(QFile::remove(capture.fileURL));
    click("quickAccessCopy");
    ASSERT_TRUE(waitFor([&] { return outcomes.size() == 2; }));
    EXPECT_FALSE(outcomes[1]);
    // Meaningful because the first copy's flash was waited out above.
    EXPECT_FALSE(controller.view()->copiedFlash());
    EXPECT_EQ(button("quickAccessCopy")->property("text").toString(), QStringLiteral("Couldn’t copy"));
    EXPECT_EQ(readClipboardAs("image/png"), png);
}

TEST_F(QuickAccess, DeleteMovesTheFileToTheTrashAndClosesTheCallbackReplacesIt)
{
    const auto capture = makeCapture();
    show(capture);
    click("quickAccessDelete");
    EXPECT_FALSE(controller.panel());
    EXPECT_FALSE(controller.current());
    EXPECT_FALSE(QFile::exists(capture.fileURL));
    // The freedesktop Trash of the user lies under XDG_DATA_HOME, so the test run has to set that
    // variable.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    EXPECT_TRUE(QFile::exists(dataHome + "/Trash/files/" + capture.fileName)) << "in the freedesktop Trash";
    // The .trashinfo file records where the file came from, which a file manager needs to restore
    // it.
    EXPECT_TRUE(QFile::exists(dataHome + "/Trash/info/" + capture.fileName + ".trashinfo"));

    // With the application's callback, the callback does the deleting.
    const auto kept = makeCapture();
    show(kept, true);
    click("quickAccessDelete");
    EXPECT_EQ(deleted, 1);
    // The callback just counts, so the file survives, and the same capture can be shown again for
    // Pin.
    EXPECT_TRUE(QFile::exists(kept.fileURL));
    EXPECT_FALSE(controller.panel());

    // Pin runs its callback and closes; a missing file on Delete still closes.
    show(kept);
    click("quickAccessPin");
    EXPECT_EQ(pinned, 1);
    EXPECT_FALSE(controller.panel());
    // A copy of the capture whose path was never created. It is shown without a delete callback,
    // so the controller's own deletion meets the missing file.
    auto missing = kept;
    missing.fileURL += ".gone";
    show(missing);
    std::vector<QString> failures;
    QObject::connect(&controller, &QuickAccessOverlayController::deleteFailed, [&](const QString &p) { failures.push_back(p); });
    click("quickAccessDelete");
    EXPECT_FALSE(controller.panel());
    // A file that is already gone counts as deleted and is not reported as a failure.
    EXPECT_TRUE(failures.empty());
}

TEST_F(QuickAccess, ShowInFolderAsksTheFileManagerKeepsThePanelAndSaysWhenNoneAnswers)
{
    FakeFileManager fileManager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes on the bus before the service name, so a caller that finds the name also
    // finds the object.
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    // Fails if another process already owns the name, so no real file manager may run on this
    // session bus.
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    const auto capture = makeCapture();
    show(capture);
    click("quickAccessSave");
    // The D-Bus call is delivered through this process's event loop, which waitFor keeps running.
    ASSERT_TRUE(waitFor([&] { return !fileManager.shown.isEmpty(); }));
    // The interface takes URIs, not paths, and exactly one is expected for one click.
    EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(capture.fileURL).toString()});
    EXPECT_TRUE(controller.panel());
    EXPECT_TRUE(controller.current());
    EXPECT_TRUE(controller.view()->notice().isEmpty());
    // From here on nobody answers to the name, which sets up the second half of the test.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");

    // No file manager on this desktop, and nothing that opens a folder: the
    // panel says so, and where the file is.
    show(capture);
    click("quickAccessSave");
    ASSERT_TRUE(waitFor([&] { return !controller.view()->notice().isEmpty(); })) << "nothing was said";
    // The notice shortens the home folder: with /home/u as home, /home/u/Pictures/Vellumark reads
    // ~/Pictures/Vellumark.
    const QString folder = QFileInfo(capture.fileURL).absolutePath().replace(QDir::homePath(), "~");
    EXPECT_EQ(controller.view()->notice(),
              QStringLiteral("No file manager answered to show “%1”. It is in %2.").arg(capture.fileName, folder));
    EXPECT_TRUE(controller.panel()) << "the panel stays";
}

TEST_F(QuickAccess, AnUnreadableFileShowsPreviewUnavailable)
{
    auto capture = makeCapture();
    // Replaces the valid PNG in place, so the file exists and can be opened but cannot be decoded.
    QFile f(capture.fileURL);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not an image");
    // Closing writes the buffered text out before the panel reads the file.
    f.close();
    // With no pixel size there is no aspect ratio to derive the panel's height from, and the panel
    // must come out at 460 × 320.
    capture.pixelWidth = capture.pixelHeight = 0;
    show(capture);
    ASSERT_TRUE(waitFor([&] { return controller.view()->previewFailed(); }));
    EXPECT_EQ(controller.panel()->size(), QSize(460, 320));
}

}  // namespace

#include "QuickAccessTest.moc"
