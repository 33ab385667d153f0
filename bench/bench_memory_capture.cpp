// Resident memory of the capture road: idle, right after 50 display
// captures saved as PNG (each on whichever pool worker the app's file work
// would use), and again once the grabber's idle hold has run out (its
// shared memory given back) with a few seconds to spare.
// Run inside the test desktop with a 4K screen:
//   VELLUMARK_SCREEN=3840x2160 scripts/test-desktop.sh build/bench/bench_memory_capture [captures] [wait s]
#include "app/flows/CaptureSaving.h"
#include "capture/StillCaptureService.h"
#include "common/X11TestWindow.h"
#include "ProcStatus.h"
#include "platform/x11/X11Displays.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <string>

namespace {

double statusMB(const char *field) { return benchproc::statusMB("self", field); }

double residentMB() { return statusMB("VmRSS"); }

// Where the resident memory is: the heap and stacks, mapped files, shared memory.
void printParts()
{
    std::printf("                 (anonymous %.1f, files %.1f, shared %.1f MB)\n", statusMB("RssAnon"),
                statusMB("RssFile"), statusMB("RssShmem"));
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int captures = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int waitSeconds =
        argc > 2 ? std::max(0, atoi(argv[2])) : int(kSharedGrabberIdleRelease.count()) + 5;
    QTemporaryDir dir;
    X11TestWindow cover({QRect(0, 0, 3840, 2160), &X11TestWindow::pattern, "bench", "b", "B", true});
    cover.waitShown();
    QProcess::execute("xrandr", {"--setmonitor", "BENCH-MEM", "3840/600x2160/340+0+0", "none"});
    uint32_t id = 0;
    QSize size;
    for (const auto &d : X11Displays().displays())
        if (d.name == QLatin1String("BENCH-MEM")) id = d.id, size = d.pixelFrame.size();
    if (!id) {
        std::printf("no 4K monitor; set VELLUMARK_SCREEN=3840x2160\n");
        return 1;
    }
    QThread::msleep(500);
    const double idle = residentMB();
    printParts();
    StillCaptureService service;
    for (int done = 0; done < captures;) {
        // Two at once, as when shortcuts come quickly.
        QList<QFuture<bool>> running;
        for (int k = 0; k < 2 && done < captures; ++k, ++done) {
            running.append(QtConcurrent::run([&] {
                auto image = service.captureDisplay(id);
                if (!image) return false;
                auto path = saveCaptureImage(*image, dir.path(), {kScreenshotPattern}, QDateTime::currentDateTime(),
                                             StillTokenValues{CaptureMode::fullscreen, size.width(), size.height()});
                if (path) QFile::remove(*path);
                return path.has_value();
            }));
        }
        for (auto &f : running)
            if (!f.result()) {
                std::printf("capture failed\n");
                return 1;
            }
    }
    const double busy = residentMB();
    std::printf("%dx%d, %d captures\nidle:            %7.1f MB\nafter captures:  %7.1f MB (idle %+.1f)\n",
                size.width(), size.height(), captures, idle, busy, busy - idle);
    printParts();
    std::fflush(stdout);
    QThread::sleep(waitSeconds);
    const double later = residentMB();
    std::printf("after %2d s idle:  %7.1f MB (idle %+.1f)\n", waitSeconds, later, later - idle);
    printParts();
    return 0;
}
