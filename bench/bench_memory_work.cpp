// Resident memory of the real running program after an afternoon's work,
// driven as a user does it, from no settings: 50 fullscreen captures with
// the capture shortcut, 5 pictures opened in the image editor, annotated,
// saved with Ctrl+S and closed with Done, 3 recordings of 30 s of the left
// monitor (with system audio), and each recording opened in the clip
// editor and saved with Ctrl+S, auto captions made once on the last.
// Reports idle, the peak (VmHWM) and what is resident every 10 s after the
// work, against the goal of at most idle + 80 MB 30 s after it.
// Run inside the test desktop:
//   scripts/bench.sh bench_memory_work
// or, with the program already built,
//   scripts/test-desktop.sh build/bench/bench_memory_work [wait s]
#include "BenchKeyboard.h"
#include "app_desktop/CaptionsEditorLayout.h"
#include "app_desktop/OpenInClipEditor.h"
#include "app_desktop/RecordingRunSetup.h"
#include "imageeditor/ImageEditorSession.h"
#include "imageeditor/ImageEditorView.h"
#include "media/SubtitleProject.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace realprocess;

// A field of /proc/<pid>/status in MB, or -1 when the process is gone.
double statusMB(qint64 pid, const char *field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return -1;
}

struct Sample {
    double resident, anonymous, files, shared;
};

Sample sample(qint64 pid)
{
    return {statusMB(pid, "VmRSS"), statusMB(pid, "RssAnon"), statusMB(pid, "RssFile"), statusMB(pid, "RssShmem")};
}

void print(const char *when, const Sample &s, const Sample &idle)
{
    std::printf("%-26s %7.1f MB (idle %+6.1f)  anonymous %6.1f, files %5.1f, shared %5.1f MB\n", when, s.resident,
                s.resident - idle.resident, s.anonymous, s.files, s.shared);
    std::fflush(stdout);
}

QStringList capturesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("Vellumark-*.png")}, QDir::Files, QDir::Name);
}

// The first file under the home folder whose name matches.
QString fileNamed(const QRegularExpression &pattern)
{
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (pattern.match(it.fileName()).hasMatch()) return path;
    }
    return {};
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

bool fail(const char *what)
{
    std::printf("failed: %s\n", what);
    std::fflush(stdout);
    return false;
}

// Brings the main window to the front with a click on its title bar, as a
// user does after the quick-access panel or an editor took the keyboard.
bool activateMain(RealVellumark &app, Input &input)
{
    const auto main = app.settledMainWindow(Settled::managed);
    if (!main) return false;
    const int titleBar = (main->pixelFrame.top() + main->clientPixelFrame.top()) / 2;
    input.click(QPoint(main->clientPixelFrame.center().x(), titleBar));
    return app.settledMainWindow().has_value();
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

// One picture opened with Ctrl+O, an arrow drawn across it, Ctrl+S, Done.
bool editPicture(RealVellumark &app, Input &input, const QString &capture, int n)
{
    const QString stem = QStringLiteral("edit%1").arg(n);
    if (!QFile::copy(capture, QDir::home().filePath(stem + QStringLiteral(".png")))) return fail("copy a capture");
    if (!activateMain(app, input)) return fail("main window to the front");
    const auto panel = openPanel(app, input);
    if (!panel) return fail("open panel");
    input.moveTo(panel->pixelFrame.topLeft() - QPoint(0, 1));
    typeText(input, stem + QStringLiteral(".png"));
    if (!waitFor([&] { return app.popupMenuOpen(); })) return fail("open panel's completion");
    input.chord({XKB_KEY_Return});
    const QRegularExpression imported(QStringLiteral("^Imported-") + stem + QStringLiteral("-.*\\.png$"));
    QString path;
    if (!waitFor([&] { return !(path = fileNamed(imported)).isEmpty(); })) return fail("import of a picture");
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
// shortcut; `sound` plays into the default sink meanwhile.
bool record(RealVellumark &app, Input &input, const QStringList &sound)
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
    return stopped || fail("recording into the history");
}

// A recording opened with Ctrl+O in the clip editor, auto captions made
// when asked, saved with Ctrl+S, closed with Escape.
bool editRecording(RealVellumark &app, Input &input, const QString &recording, int n, bool captions)
{
    const QString stem = QStringLiteral("rec%1").arg(n);
    if (!QFile::copy(recording, QDir::home().filePath(stem + QStringLiteral(".mp4")))) return fail("copy a recording");
    if (!activateMain(app, input)) return fail("main window to the front");
    const auto editor = openInClipEditor(app, input, stem + QStringLiteral(".mp4"));
    if (!editor) return fail("clip editor");
    const QString source = fileNamed(QRegularExpression(QStringLiteral("^Imported-") + stem + QStringLiteral("-.*\\.mp4$")));
    if (captions) {
        const auto tools = captionslayout::editorWidgetOffset(editor->clientPixelFrame.size(), QStringLiteral("clipCaptionsTools"));
        if (!tools) return fail("the Tools button");
        input.click(editor->clientPixelFrame.topLeft() + *tools);
        if (!waitFor([&] { return app.popupMenuOpen(); })) return fail("the Tools menu");
        input.chord({XKB_KEY_Down});
        input.chord({XKB_KEY_Return});
        if (!waitFor([&] { return QFileInfo::exists(SubtitleProject::sidecarURL(source)); }, 300000))
            return fail("auto captions");
    }
    const auto isSave = [&](const QString &name) {
        return name.startsWith(QStringLiteral("Imported-") + stem + QLatin1Char('-')) && name.contains(QStringLiteral("-edited-"));
    };
    input.chord({XKB_KEY_Control_L, XKB_KEY_s});
    if (!waitFor([&] {
            for (const QString &name : historyFileNames())
                if (isSave(name)) return true;
            return false;
        }, 300000))
        return fail("Ctrl+S in the clip editor");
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
    // The open panels start in the working folder, where the pictures and
    // recordings to open are put.
    QDir::setCurrent(QDir::homePath());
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
    QElapsedTimer clock;
    clock.start();

    const xcb_keycode_t shift = kb.code(XKB_KEY_Shift_L), super = kb.code(XKB_KEY_Super_L), seven = kb.code(XKB_KEY_7);
    for (int done = 0; done < 50; ++done) {
        const qsizetype before = capturesIn(folder).size();
        kb.chord({shift, super, seven});
        kb.sync();
        if (!waitFor([&] { return capturesIn(folder).size() > before; }, 15000)) return !fail("a capture");
    }
    print("after 50 captures:", sample(pid), idle);
    const QStringList shots = capturesIn(folder);
    for (int n = 1; n <= 5; ++n)
        if (!editPicture(app, input, folder + QLatin1Char('/') + shots[n * 7], n)) return 1;
    print("after 5 image editors:", sample(pid), idle);
    for (int n = 1; n <= 3; ++n)
        if (!record(app, input, n < 3 ? toneInput(60) : speechInput(wav))) return 1;
    print("after 3 recordings:", sample(pid), idle);
    const QStringList movies = recordings();
    if (movies.size() != 3) return !fail("three recordings");
    for (int n = 1; n <= 3; ++n)
        if (!editRecording(app, input, folder + QLatin1Char('/') + movies[n - 1], n, n == 3)) return 1;
    print("after 3 clip editors:", sample(pid), idle);
    std::printf("the work took %.0f s; peak %.1f MB (idle %+.1f)\n", clock.elapsed() / 1000.0, statusMB(pid, "VmHWM"),
                statusMB(pid, "VmHWM") - idle.resident);
    std::fflush(stdout);

    double at30 = 0;
    for (int s = 10; s <= waitSeconds; s += 10) {
        QThread::sleep(10);
        const Sample later = sample(pid);
        if (s == 30) at30 = later.resident;
        print(QStringLiteral("%1 s after:").arg(s).toLatin1().constData(), later, idle);
    }
    std::printf("goal: 30 s after the work at most idle + 80 MB: %s (%+.1f MB)\n",
                at30 - idle.resident <= 80 ? "met" : "missed", at30 - idle.resident);
    return 0;
}
