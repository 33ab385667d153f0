// Captures the History page lists, opened in the real program's quick-access
// panel: an imported HEIC photo and a picture at the pixel cap (an 8K
// screen's capture is past what Qt reads by default) show their preview,
// copy to the clipboard and pin to the screen like any other capture.
#include "app_desktop/RealProcessDriver.h"
#include "capture/QuickAccessOverlayController.h"
#include "imageeditor/HeicFixture.h"
#include "media/MediaFixtures.h"
#include "shared/MediaPixelCap.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QtMath>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using realprocess::waitFor;

const QRgb kRed = qRgb(220, 30, 30), kBlue = qRgb(30, 60, 220);

bool near(QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60; }

// Left half red, right half blue: a picture read whole, reduced or turned
// still shows which side is which.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBlue);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), kRed);
    return image;
}

QImage onScreen(QRect rootPixels)
{
    X11ScreenGrabber grabber;
    const auto image = grabber.grabRoot(rootPixels);
    return image ? *image : QImage();
}

// Red on the left of the middle row and blue on its right, within `area`.
bool showsHalves(QRect area)
{
    const QImage seen = onScreen(area);
    if (seen.isNull()) return false;
    const int y = seen.height() / 2;
    bool red = false, blue = false;
    for (int x = 0; x < seen.width(); ++x) {
        const QRgb c = seen.pixel(x, y);
        if (near(c, kRed)) red = true;
        else if (near(c, kBlue) && red) blue = true;
    }
    return red && blue;
}

struct Capture {
    const char *what;
    QString fileName;
    QSize size;
};

// The history file listing the captures, the first newest.
bool writeHistory(const QString &folder, const std::vector<Capture> &captures)
{
    HistoryStore store;
    store.retentionDays = 0;
    QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const Capture &c : captures) {
        HistoryItem item;
        item.id = QUuid::createUuid();
        item.createdAt = when = when.addSecs(-10);
        item.fileName = c.fileName;
        item.fileURL = folder + "/" + c.fileName;
        item.pixelWidth = c.size.width();
        item.pixelHeight = c.size.height();
        store.items.append(item);
    }
    QDir().mkpath(QFileInfo(realprocess::historyFile()).path());
    const auto encoded = HistoryStore::encode(store);
    QFile f(realprocess::historyFile());
    return encoded && f.open(QIODevice::WriteOnly) && f.write(*encoded) == encoded->size();
}

// Where each History row's open button lies in a main window of this client
// size showing the history on disk, top row first, read off its twin.
std::vector<QPoint> historyRowOffsets(QSize clientSize, int rows)
{
    return realprocess::lookAtMainWindowTwin(clientSize, true, realprocess::historyFile(), [&](MainWindow &window) {
        std::vector<QWidget *> open;
        waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            open.clear();
            for (QWidget *w : window.findChildren<QWidget *>(QStringLiteral("historyRowOpen")))
                if (w->isVisible()) open.push_back(w);
            return int(open.size()) == rows;
        });
        std::sort(open.begin(), open.end(), [&](QWidget *a, QWidget *b) {
            return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
        });
        std::vector<QPoint> centres;
        for (QWidget *w : open) centres.push_back(w->mapTo(&window, w->rect().center()));
        return centres;
    });
}

// The panel's size in pixels, as the program makes it.
QSize panelSize(const StillCaptureResult &result)
{
    const QSizeF points = quickAccessPanelSize(result);
    return QSize(qCeil(points.width()), qCeil(points.height()));
}

// Where a button of the quick-access panel lies, in the panel, for a capture.
QPoint panelButtonOffset(const StillCaptureResult &result, const char *button)
{
    QuickAccessOverlayView view(result, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(panelSize(result));
    view.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *w = view.findChild<QWidget *>(QString::fromLatin1(button));
    return w ? w->mapTo(&view, w->rect().center()) : QPoint();
}

// The program's utility windows (its panels and pins) on screen now.
std::vector<WindowInfo> utilityWindows(qint64 pid)
{
    X11WindowList lister;
    std::vector<WindowInfo> found;
    for (const WindowInfo &w : lister.windows())
        if (w.pid == pid && w.viewable && w.type == WindowType::utility) found.push_back(w);
    return found;
}

// The PNG the clipboard holds now, if any.
QByteArray clipboardPng()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QStringLiteral("image/png")) ? data->data(QStringLiteral("image/png")) : QByteArray();
}

TEST(CaptureFilesRealProcess, AHeicPhotoAndAPictureAtTheCapPreviewCopyAndPin)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Pictures/Vellumark");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray heic = heicOf(halves({640, 400}));
    if (heic.isEmpty()) GTEST_SKIP() << "this libheif has no HEVC encoder to make the fixture";
    QFile photo(folder + "/Holiday.heic");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly) && photo.write(heic) == heic.size());
    photo.close();
    ASSERT_TRUE(fixtures::halvesPng(folder + "/Vellumark-8K.png", kMaxMediaPixelSide, kRed, kBlue));
    const std::vector<Capture> captures{{"an imported HEIC photo", "Holiday.heic", {640, 400}},
                                        {"a picture at the pixel cap", "Vellumark-8K.png", {8192, 8192}}};
    ASSERT_TRUE(writeHistory(folder, captures));

    realprocess::RealVellumark app;
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(app.start());
    const auto main = app.settledMainWindow();
    ASSERT_TRUE(main) << app.describe(QString::fromLatin1(realprocess::RealVellumark::kMainTitle));
    const std::vector<QPoint> rows = historyRowOffsets(main->clientPixelFrame.size(), int(captures.size()));
    ASSERT_EQ(rows.size(), captures.size());

    for (size_t i = 0; i < captures.size(); ++i) {
        const Capture &c = captures[i];
        SCOPED_TRACE(c.what);
        // The row opens the capture in the quick-access panel.
        input.click(main->clientPixelFrame.topLeft() + rows[i]);
        StillCaptureResult result;
        result.pixelWidth = c.size.width();
        result.pixelHeight = c.size.height();
        std::optional<WindowInfo> panel;
        ASSERT_TRUE(waitFor([&] {
            for (const WindowInfo &w : utilityWindows(app.pid()))
                if (w.clientPixelFrame.size() == panelSize(result)) panel = w;
            return panel.has_value();
        })) << "no quick-access panel came up; the program's panels: " << [&] {
            std::string seen;
            for (const WindowInfo &w : utilityWindows(app.pid()))
                seen += std::to_string(w.clientPixelFrame.width()) + "x" + std::to_string(w.clientPixelFrame.height()) + " ";
            return seen;
        }();

        // The preview shows the picture, not "Preview unavailable".
        const QRect preview = panel->clientPixelFrame.adjusted(8, 8, -8, -60);
        EXPECT_TRUE(waitFor([&] { return showsHalves(preview); })) << "the preview never showed the picture";

        // Copy puts the whole picture on the clipboard as PNG.
        input.click(panel->clientPixelFrame.topLeft() + panelButtonOffset(result, "quickAccessCopy"));
        QByteArray png;
        EXPECT_TRUE(waitFor([&] {
            png = clipboardPng();
            if (png.isEmpty()) return false;
            QBuffer buffer(&png);
            return buffer.open(QIODevice::ReadOnly) && QImageReader(&buffer, "png").size() == c.size;
        })) << "the clipboard never held the capture";

        // Pin closes the panel and floats the picture.
        input.click(panel->clientPixelFrame.topLeft() + panelButtonOffset(result, "quickAccessPin"));
        std::optional<WindowInfo> pin;
        ASSERT_TRUE(waitFor([&] {
            pin.reset();
            for (const WindowInfo &w : utilityWindows(app.pid()))
                if (w.id != panel->id) pin = w;
            return pin && !app.windowExists(panel->id);
        })) << "no pin came up";
        EXPECT_TRUE(waitFor([&] { return showsHalves(pin->clientPixelFrame.adjusted(4, 4, -4, -4)); }))
            << "the pin never showed the picture";
        // Escape closes the pin, which has the keyboard; the main window
        // takes the keyboard back before the next row is clicked.
        ASSERT_TRUE(waitFor([&] { return realprocess::Screen().hasFocus(pin->id); }));
        input.chord({XKB_KEY_Escape});
        ASSERT_TRUE(waitFor([&] { return !app.windowExists(pin->id); }));
        ASSERT_TRUE(app.settledMainWindow()) << "the main window did not take the keyboard back";
    }
}

}  // namespace
