// The real program's start over a history of photos: the peak resident
// memory (VmHWM) until every row's thumbnail is on screen, for two
// 4000 × 3000 HEIC photos (each decoded whole before it is reduced), for the
// same two as PNG (reduced row by row) and for an empty history, the peer.
// Run inside the test desktop:
//   scripts/bench.sh bench_memory_history_start
// or, with the program already built,
//   scripts/test-desktop.sh build/bench/bench_memory_history_start
#include "ProcStatus.h"
#include "app_desktop/RealProcessDriver.h"
#include "imageeditor/HeicFixture.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>

#include <cstdio>

namespace {

using benchproc::statusMB;

const QRgb kRed = qRgb(220, 30, 30), kBlue = qRgb(30, 60, 220);

// Left half red, right half blue, with some grain so that the coder works
// as it does on a photo.
QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QRgb base = x < size.width() / 2 ? kRed : kBlue;
            const int grain = ((x * 7 + y * 13) % 9) - 4;
            line[x] = qRgb(std::clamp(qRed(base) + grain, 0, 255), std::clamp(qGreen(base) + grain, 0, 255),
                           std::clamp(qBlue(base) + grain, 0, 255));
        }
    }
    return image;
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60;
}

// How many pixels of the window show the photos' red.
int redPixels(const QRect &window)
{
    X11ScreenGrabber grabber;
    const auto image = grabber.grabRoot(window);
    if (!image) return 0;
    int n = 0;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) n += near(image->pixel(x, y), kRed);
    return n;
}

struct Case {
    const char *what;
    QString extension;  // empty: an empty history
    QByteArray bytes;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const QSize size(4000, 3000);
    const QImage picture = photo(size);
    const QByteArray heic = heicOf(picture);
    if (heic.isEmpty()) {
        std::printf("this libheif has no HEVC encoder to make the photos\n");
        return 1;
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    const Case cases[] = {
        {"an empty history (the peer)", {}, {}},
        {"two 4000x3000 HEIC photos", QStringLiteral("heic"), heic},
        {"two 4000x3000 PNG pictures", QStringLiteral("png"), png},
    };
    const QString folder = QDir::homePath() + QStringLiteral("/Pictures/Vellumark");
    for (const Case &c : cases) {
        QStringList names;
        if (!c.extension.isEmpty()) names << "Photo-1." + c.extension << "Photo-2." + c.extension;
        if (!realprocess::seedHistory(folder, names, false)) {
            std::printf("could not write the history\n");
            return 1;
        }
        for (const QString &name : names) {
            QFile f(folder + "/" + name);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(c.bytes) != c.bytes.size()) return 1;
        }
        realprocess::RealVellumark app;
        if (!app.start()) {
            std::printf("the program did not come up (needs the test desktop)\n");
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        const auto main = app.settledMainWindow(realprocess::Settled::managed);
        if (!main) return 1;
        // Both thumbnails on screen (88 × 56 each, half of each red); with
        // none to show, the window once it is up.
        const int wanted = names.isEmpty() ? 0 : 2 * 40 * 50;
        if (!realprocess::waitFor([&] { return redPixels(main->clientPixelFrame) >= wanted; }, 120000)) {
            std::printf("%s: the thumbnails never showed\n", c.what);
            return 1;
        }
        std::printf("%-30s peak %6.1f MB, resident %6.1f MB once shown (%.1f s)\n", c.what, statusMB(app.pid(), "VmHWM"),
                    statusMB(app.pid(), "VmRSS"), clock.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    std::printf("goal: the photos decoded one at a time: the HEIC history's peak at most one decode (about 140 MB "
                "for 12 megapixels) above the empty history's\n");
    return 0;
}
