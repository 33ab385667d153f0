// Resident memory of the real running program on a 4K desktop: idle, right
// after 50 fullscreen captures taken with the capture shortcut (each saved as
// PNG and shown in the quick-access panel, as a user gets them), and again
// after 30 s without captures.
// Run inside the test desktop with a 4K screen:
//   VELLUMARK_SCREEN=3840x2160 scripts/bench.sh bench_memory_app
// or, with the program already built,
//   VELLUMARK_SCREEN=3840x2160 scripts/test-desktop.sh build/bench/bench_memory_app [captures] [wait s]
#include "BenchKeyboard.h"
#include "ProcStatus.h"
#include "app_desktop/RealProcessDriver.h"
#include "common/X11TestWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <string>

namespace {

using benchproc::statusMB;

struct Sample {
    double resident, anonymous, files, shared;
};

Sample sample(qint64 pid)
{
    return {statusMB(pid, "VmRSS"), statusMB(pid, "RssAnon"), statusMB(pid, "RssFile"), statusMB(pid, "RssShmem")};
}

void print(const char *when, const Sample &s, const Sample &idle)
{
    std::printf("%-18s %7.1f MB (idle %+6.1f)  anonymous %6.1f, files %5.1f, shared %5.1f MB\n", when, s.resident,
                s.resident - idle.resident, s.anonymous, s.files, s.shared);
    std::fflush(stdout);
}

int run(const char *command)
{
    return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(command)});
}

QStringList capturesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const int captures = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int waitSeconds = argc > 2 ? std::max(0, atoi(argv[2])) : 30;

    // One 4K monitor, primary, so that a fullscreen capture is the whole 4K screen.
    run("xrandr --delmonitor VM-LEFT; xrandr --delmonitor VM-RIGHT; "
        "xrandr --setmonitor BENCH-4K 3840/600x2160/340+0+0 screen && xrandr --output screen --primary");
    // Screen-like content under the program's windows: text-like stripes,
    // flat areas and a busy pattern.
    X11TestWindow::Options options;
    options.geometry = QRect(0, 0, 3840, 2160);
    options.paint = [](int x, int y) {
        if (y % 40 < 12 && x % 9 < 6 && x < 2400) return qRgb(30, 30, 30);
        if (x < 2400) return qRgb(245, 245, 245);
        return X11TestWindow::pattern(x, y);
    };
    options.overrideRedirect = true;
    X11TestWindow desktop(options);
    desktop.waitShown();

    realprocess::RealVellumark app;
    Keyboard kb;
    if (!kb.ok() || !app.start()) {
        std::printf("the program did not come up (needs the test desktop and libxcb-xtest)\n");
        return 1;
    }
    const qint64 pid = app.pid();
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Vellumark");
    // Idle: its start block and first housekeeping are over.
    QThread::sleep(5);
    const Sample idle = sample(pid);
    print("idle:", idle, idle);

    const xcb_keycode_t shift = kb.code(XKB_KEY_Shift_L), super = kb.code(XKB_KEY_Super_L), seven = kb.code(XKB_KEY_7);
    QElapsedTimer clock;
    clock.start();
    for (int done = 0; done < captures; ++done) {
        const qsizetype before = capturesIn(folder).size();
        kb.chord({shift, super, seven});
        kb.sync();
        if (!realprocess::waitFor([&] { return capturesIn(folder).size() > before; }, 15000)) {
            std::printf("capture %d never reached the disk\n", done + 1);
            return 1;
        }
    }
    // The last file is complete once the program has shown it; let the
    // panel's preview load before measuring.
    QThread::msleep(500);
    const QStringList files = capturesIn(folder);
    const QSize size = files.isEmpty() ? QSize() : QImageReader(folder + "/" + files.last()).size();
    std::printf("%d captures of %dx%d in %.1f s\n", captures, size.width(), size.height(), clock.elapsed() / 1000.0);
    if (size != QSize(3840, 2160)) std::printf("warning: the captures are not 4K\n");
    const Sample busy = sample(pid);
    print("after captures:", busy, idle);
    for (int s = 10; s <= std::max(waitSeconds, 10); s += 10) {
        QThread::sleep(10);
        const Sample later = sample(pid);
        print(QStringLiteral("after %1 s:").arg(s).toLatin1().constData(), later, idle);
    }
    std::printf("goal: after captures at most idle + 60 MB, after %d s within 10 MB of idle\n", waitSeconds);
    return 0;
}
