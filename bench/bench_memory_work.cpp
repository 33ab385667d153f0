// Resident memory of the real running program after an afternoon's work,
// driven as a user does it, from no settings: 50 fullscreen captures with
// the capture shortcut, every tenth opened from its quick-access panel in
// the image editor, annotated, saved with Ctrl+S and closed with Done; 3
// recordings of 30 s of the left monitor (with system audio), each saved
// from the clip editor it opens in with Ctrl+S, auto captions made once on
// the last, the editor closed with Escape.
// Reports idle, the peak (VmHWM) and what is resident every 10 s after the
// work, against the goal of at most idle + 80 MB 30 s after it.
// Run inside the test desktop:
//   scripts/bench.sh bench_memory_work
// or, with the program already built,
//   scripts/test-desktop.sh build/bench/bench_memory_work [wait s]
#include "BenchKeyboard.h"
#include "ProcStatus.h"
#include "app_desktop/CaptionsEditorLayout.h"
#include "app_desktop/OpenInClipEditor.h"
#include "app_desktop/RecordingRunSetup.h"
#include "imageeditor/ImageEditorSession.h"
#include "imageeditor/ImageEditorView.h"
#include "shared/SubtitleProject.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace realprocess;

using benchproc::statusMB;

struct Sample {
    double resident, anonymous, files, shared, peak;
};

Sample sample(qint64 pid)
{
    return {statusMB(pid, "VmRSS"), statusMB(pid, "RssAnon"), statusMB(pid, "RssFile"), statusMB(pid, "RssShmem"),
            statusMB(pid, "VmHWM")};
}

void print(const char *when, const Sample &s, const Sample &idle)
{
    std::printf("%-32s %7.1f MB (idle %+6.1f)  anonymous %6.1f, files %5.1f, shared %5.1f MB, peak so far %6.1f MB\n",
                when, s.resident, s.resident - idle.resident, s.anonymous, s.files, s.shared, s.peak);
    std::fflush(stdout);
}

// Prints what is resident now, said after each step of the work.
std::function<void(const QString &)> report;

QStringList capturesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("Vellumark-*.png")}, QDir::Files, QDir::Name);
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// What is resident, by mapping: each file's mappings together, anonymous
// ones one by one (the heap, the allocator's arenas, thread stacks), the
// largest first.
void printMappings(qint64 pid, int count)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) return;
    QMap<QString, double> residentKB;
    QString current;
    // Files of /proc have no size: read until a read gives nothing.
    for (QByteArray raw = smaps.readLine(); !raw.isEmpty(); raw = smaps.readLine()) {
        const QString line = QString::fromLatin1(raw).trimmed();
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() >= 5 && fields[0].contains(QLatin1Char('-')) && !fields[0].endsWith(QLatin1Char(':'))) {
            current = fields.size() >= 6 ? fields.mid(5).join(QLatin1Char(' ')) : QStringLiteral("[anon ") + fields[0] + ']';
        } else if (fields.size() >= 2 && fields[0] == QLatin1String("Rss:")) {
            residentKB[current] += fields[1].toDouble();
        }
    }
    QList<std::pair<double, QString>> sorted;
    for (auto it = residentKB.cbegin(); it != residentKB.cend(); ++it) sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (int i = 0; i < std::min<qsizetype>(count, sorted.size()); ++i)
        std::printf("    %7.1f MB  %s\n", sorted[i].first / 1024.0, qPrintable(sorted[i].second));
    std::fflush(stdout);
}

bool fail(const char *what)
{
    std::printf("failed: %s\n", what);
    std::fflush(stdout);
    return false;
}

// Where the image editor's Done button lies in an editor window of this
// client size: the same editor laid out here, unseen.
std::optional<QPoint> editorDoneOffset(const QString &path, QSize clientSize)
{
    auto session = ImageEditorSession::open(path);
    if (!session) return std::nullopt;
    ImageEditorView view(std::move(*session), nullptr);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(clientSize);
    view.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *done = view.findChild<QPushButton *>(QStringLiteral("editorDone"));
    if (!done || !done->isVisible()) return std::nullopt;
    return done->mapTo(&view, done->rect().center());
}

// The capture just taken, opened from its quick-access panel with E, an
// arrow drawn across it, saved with Ctrl+S and closed with Done.
bool editCapture(RealVellumark &app, Input &input, Screen &screen, const QString &path)
{
    const auto panel = settledWindow(screen, [&] { return screen.window(app.pid(), QStringLiteral("Vellumark"), WindowType::utility); });
    if (!panel) return fail("the quick-access panel with the keyboard");
    input.chord({XKB_KEY_e});
    const auto editor = app.settledWindow(QFileInfo(path).fileName());
    if (!editor) return fail("image editor window");
    const QByteArray before = digest(path);
    const QRect client = editor->clientPixelFrame;
    input.drag(client.center() - QPoint(120, 60), client.center() + QPoint(120, 60));
    input.chord({XKB_KEY_Control_L, XKB_KEY_s});
    if (!waitFor([&] { return digest(path) != before; }, 60000)) return fail("Ctrl+S in the image editor");
    const auto done = editorDoneOffset(path, client.size());
    if (!done) return fail("the editor's Done button");
    input.click(client.topLeft() + *done);
    if (!waitFor([&] { return !app.windowExists(editor->id); })) return fail("Done closing the editor");
    return true;
}

// A 30 s recording of the left monitor, started and stopped with the
// shortcut while `sound` plays into the default sink; the clip editor it
// opens in makes auto captions when asked, saves with Ctrl+S and is closed
// with Escape.
bool recordAndEdit(RealVellumark &app, Input &input, const QStringList &sound, bool captions)
{
    QProcess player;
    player.start(QStringLiteral("ffmpeg"), sound);
    if (!player.waitForStarted()) return fail("sound for the recording");
    const auto confirm = displayPickerButton(QStringLiteral("displayPickerConfirm"));
    if (!confirm || !waitForRecordShortcutHeld()) return fail("recording shortcut");
    const qsizetype entries = historyItems().size();
    pressRecordShortcut();
    if (!waitForDisplayPicker(app.pid())) return fail("display picker");
    input.click(*confirm);
    XConnection conn;
    if (!waitFor([&] { return !displayPickerShown(conn, app.pid(), leftMonitor()->pixelFrame); }))
        return fail("the display picker's Record");
    // The work itself: half a minute of recording.
    QThread::sleep(31);
    pressRecordShortcut();
    const bool stopped = waitFor([&] { return historyItems().size() > entries; }, 60000);
    player.kill();
    player.waitForFinished(5000);
    if (!stopped) return fail("recording into the history");
    report(QStringLiteral("recording stopped:"));
    const QString recording = historyFilePath(0);
    const auto editor = app.settledWindow(QString::fromLatin1(kClipEditorTitle), Settled::active, 60000);
    if (!editor) return fail("the clip editor after the recording");
    if (captions) {
        const auto tools = captionslayout::editorWidgetOffset(editor->clientPixelFrame.size(), QStringLiteral("clipCaptionsTools"));
        if (!tools) return fail("the Tools button");
        input.click(editor->clientPixelFrame.topLeft() + *tools);
        if (!waitFor([&] { return app.popupMenuOpen(); })) return fail("the Tools menu");
        input.chord({XKB_KEY_Down});
        input.chord({XKB_KEY_Return});
        if (!waitFor([&] { return QFileInfo::exists(SubtitleProject::sidecarURL(recording)); }, 300000))
            return fail("auto captions");
        report(QStringLiteral("captions made:"));
    }
    const QString stem = QFileInfo(recording).completeBaseName();
    const auto isSave = [&](const QString &name) {
        return name.startsWith(stem) && name.contains(QStringLiteral("-edited-"));
    };
    input.chord({XKB_KEY_Control_L, XKB_KEY_s});
    if (!waitFor([&] {
            for (const QString &name : historyFileNames())
                if (isSave(name)) return true;
            return false;
        }, 300000))
        return fail("Ctrl+S in the clip editor");
    report(QStringLiteral("clip saved:"));
    input.chord({XKB_KEY_Escape});
    if (!waitFor([&] { return !app.windowExists(editor->id); })) return fail("Escape closing the clip editor");
    return true;
}

QStringList toneInput(int seconds)
{
    return {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
            QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("default")};
}

QStringList speechInput(const QString &wav)
{
    return {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-stream_loop"),
            QStringLiteral("-1"), QStringLiteral("-i"), wav, QStringLiteral("-f"), QStringLiteral("pulse"),
            QStringLiteral("default")};
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const int waitSeconds = argc > 1 ? std::max(30, atoi(argv[1])) : 40;
    const QString wav = QDir::home().filePath(QStringLiteral(".speech.wav"));
    if (QProcess::execute(QStringLiteral("espeak-ng"),
                          {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), wav,
                           QStringLiteral("hello world this is a test of the captions. the quick brown fox jumps "
                                          "over the lazy dog. one two three four five.")}) != 0) {
        std::printf("espeak-ng could not speak\n");
        return 1;
    }
    // Recordings with system audio and a one-second countdown.
    storeRecordingConfig([](RecordingConfig &c) { c.systemAudioEnabled = true; });

    RealVellumark app;
    Input input;
    Keyboard kb;
    if (!input.ok() || !kb.ok() || !app.start()) {
        std::printf("the program did not come up (needs the test desktop and libxcb-xtest)\n");
        return 1;
    }
    const qint64 pid = app.pid();
    const QString folder = picturesFolder();
    // Idle: its start block and first housekeeping are over.
    QThread::sleep(5);
    const Sample idle = sample(pid);
    print("idle:", idle, idle);
    report = [&](const QString &when) { print(qPrintable(when), sample(pid), idle); };
    QElapsedTimer clock;
    clock.start();

    const xcb_keycode_t shift = kb.code(XKB_KEY_Shift_L), super = kb.code(XKB_KEY_Super_L), seven = kb.code(XKB_KEY_7);
    Screen screen;
    for (int done = 1; done <= 50; ++done) {
        const QStringList before = capturesIn(folder);
        kb.chord({shift, super, seven});
        kb.sync();
        QStringList now;
        if (!waitFor([&] { return (now = capturesIn(folder)).size() > before.size(); }, 15000)) return !fail("a capture");
        // Every tenth capture goes to the editor.
        if (done % 10 == 0) {
            now.removeIf([&](const QString &name) { return before.contains(name); });
            if (!editCapture(app, input, screen, folder + QLatin1Char('/') + now.value(0))) return 1;
        }
    }
    print("after captures and editors:", sample(pid), idle);
    for (int n = 1; n <= 3; ++n)
        if (!recordAndEdit(app, input, n < 3 ? toneInput(60) : speechInput(wav), n == 3)) return 1;
    print("after recordings, clip editors:", sample(pid), idle);
    std::printf("the work took %.0f s; peak %.1f MB (idle %+.1f)\n", clock.elapsed() / 1000.0, statusMB(pid, "VmHWM"),
                statusMB(pid, "VmHWM") - idle.resident);
    std::fflush(stdout);

    // Who allocates while the program idles after the work, when asked:
    // heaptrack attached from now until the program ends.
    QProcess heaptrack;
    if (const QString out = qEnvironmentVariable("BENCH_HEAPTRACK_IDLE"); !out.isEmpty()) {
        heaptrack.setProcessChannelMode(QProcess::ForwardedChannels);
        heaptrack.start(QStringLiteral("heaptrack"), {QStringLiteral("-o"), out, QStringLiteral("-p"), QString::number(pid)});
    }
    double at30 = 0;
    for (int s = 10; s <= waitSeconds; s += 10) {
        QThread::sleep(10);
        const Sample later = sample(pid);
        if (s == 30) at30 = later.resident;
        print(QStringLiteral("%1 s after:").arg(s).toLatin1().constData(), later, idle);
        if (s == 10 || s == waitSeconds) printMappings(pid, 4);
    }
    std::printf("resident by mapping:\n");
    printMappings(pid, 16);
    if (heaptrack.state() != QProcess::NotRunning) {
        ::kill(pid_t(pid), SIGTERM);
        app.waitForExit(30000);
        heaptrack.waitForFinished(60000);
    }
    // The allocator's own account (on the program's standard error), when asked.
    if (qEnvironmentVariableIsSet("BENCH_MALLOC_STATS"))
        QProcess::execute(QStringLiteral("gdb"), {QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(pid),
                                                  QStringLiteral("-ex"), QStringLiteral("call (void) malloc_stats()")});
    std::printf("goal: 30 s after the work at most idle + 80 MB: %s (%+.1f MB)\n",
                at30 - idle.resident <= 80 ? "met" : "missed", at30 - idle.resident);
    return 0;
}
