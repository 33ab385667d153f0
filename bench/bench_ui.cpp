// The visible application on the test desktop: process start to the main
// window shown, and the History page with 10,000 entries (first paint, and
// scrolling through every row). Run with: scripts/bench.sh bench_ui
#include "app/coordinator/AppState.h"
#include "history/HistoryStore.h"
#include "app/pages/HistoryList.h"
#include "app/pages/HistoryRow.h"
#include "app/pages/HistoryView.h"
#include "app/pages/CaptureView.h"
#include "common/WhatsNewSeen.h"
#include "platform/AudioCapture.h"
#include "platform/x11/X11WindowList.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>

namespace {

constexpr int kHistoryItems = 10000;
QTemporaryDir *g_dir = nullptr;

QString appBinary() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/vellumark"); }

bool mainWindowShown(X11WindowList &lister, qint64 pid)
{
    for (const WindowInfo &w : lister.windows())
        if (w.pid == pid && w.title == QStringLiteral("Vellumark") && w.viewable) return true;
    return false;
}

void BM_ProcessStartToMainWindowShown(benchmark::State &state)
{
    X11WindowList lister;
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        testlaunch::markWhatsNewSeen();
        process.start(appBinary(), {QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")});
        if (!process.waitForStarted()) {
            state.SkipWithError("vellumark did not start");
            return;
        }
        QDeadlineTimer deadline(15000);
        while (!mainWindowShown(lister, process.processId())) {
            if (deadline.hasExpired()) {
                state.SkipWithError("no main window");
                process.kill();
                process.waitForFinished();
                return;
            }
            QThread::usleep(2000);
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        ::kill(pid_t(process.processId()), SIGTERM);
        process.waitForFinished(10000);
    }
}
BENCHMARK(BM_ProcessStartToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Every fifth entry is a recording.
QString captureName(int i)
{
    return i % 5 ? QStringLiteral("Screenshot %1.png").arg(i) : QStringLiteral("Recording %1.mp4").arg(i);
}

// Real files behind every entry, so the start block keeps them all and the
// rows' thumbnails have pictures to read.
void writeCaptureFiles()
{
    QImage picture(384, 216, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    for (int i = 0; i < kHistoryItems; ++i) {
        QFile f(g_dir->filePath(captureName(i)));
        f.open(QIODevice::WriteOnly);
        f.write(i % 5 ? png : QByteArray("not a movie"));
    }
}

void writeHistory()
{
    HistoryStore store;
    store.retentionDays = 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kHistoryItems; ++i) {
        const QString name = captureName(i);
        store.items.append({QUuid::createUuid(), i % 5 ? CaptureKind::screenshot : CaptureKind::recording,
                            now.addSecs(-i), name, g_dir->filePath(name), 1920, 1080,
                            i % 5 ? std::nullopt : std::optional(12.5), std::nullopt});
    }
    QDir().mkpath(g_dir->filePath(QStringLiteral("data/Vellumark")));
    QFile f(g_dir->filePath(QStringLiteral("data/Vellumark/history.json")));
    f.open(QIODevice::WriteOnly);
    f.write(*HistoryStore::encode(store));
}

// First paint, and paging through all 10,000 entries to the end.
void BM_HistoryPage10k(benchmark::State &state)
{
    const bool scrollThrough = state.range(0) == 1;
    for (auto _ : state) {
        AppStateDependencies deps = AppStateDependencies::production();
        deps.historyURL = g_dir->filePath(QStringLiteral("data/Vellumark/history.json"));
        AppState app(std::move(deps));
        if (app.history().items.size() != kHistoryItems) {
            static std::string message;
            message = QStringLiteral("history not loaded: %1").arg(app.history().items.size()).toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
        QElapsedTimer timer;
        timer.start();
        HistoryView view(app);
        view.resize(860, 680);
        view.show();
        view.repaint();
        QSet<QUuid> seen;
        qsizetype mostRows = view.rows().size();
        int pages = 1;
        for (HistoryRow *row : view.rows()) seen.insert(row->item().id);
        if (scrollThrough) {
            // Page by page to the end; the events of each step include the
            // repaint of the page, as the user would see it.
            HistoryList *list = view.list();
            QScrollBar *bar = list->verticalScrollBar();
            while (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + list->viewport()->height());
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                // No event loop runs here to delete retired rows; do what it would.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ++pages;
                for (HistoryRow *row : view.rows()) seen.insert(row->item().id);
                mostRows = std::max(mostRows, view.rows().size());
            }
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["pages"] = pages;
        state.counters["rows_seen"] = double(seen.size());
        state.counters["most_rows_alive"] = double(mostRows);
    }
}
BENCHMARK(BM_HistoryPage10k)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The sound server as a benchmark's argument names it, for as long as this
// lives: running normally (0), stopped (1: SIGSTOP, it accepts the
// connection but never answers, the worst case for the microphone check) or
// gone (2: no server listens where the client looks).
class SoundServerState {
public:
    explicit SoundServerState(int state) : m_state(state), m_previousServer(qgetenv("PULSE_SERVER"))
    {
        QFile pidFile(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/pid"));
        m_pulse = pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readAll().trimmed().toInt()) : 0;
        if (m_state == 2)
            qputenv("PULSE_SERVER", QFile::encodeName("unix:" + g_dir->filePath(QStringLiteral("no-sound-server"))));
    }
    ~SoundServerState()
    {
        if (m_stopped) ::kill(m_pulse, SIGCONT);
        if (m_state != 2) return;
        if (m_previousServer.isNull()) qunsetenv("PULSE_SERVER");
        else qputenv("PULSE_SERVER", m_previousServer);
    }
    // False when the server can't be stopped (no pid).
    bool apply()
    {
        if (m_state != 1) return true;
        if (m_pulse <= 0) return false;
        m_stopped = ::kill(m_pulse, SIGSTOP) == 0;
        return m_stopped;
    }
    const char *label() const
    {
        return m_state == 0 ? "sound server running" : m_state == 1 ? "sound server stopped (SIGSTOP)" : "no sound server";
    }

private:
    int m_state;
    QByteArray m_previousServer;
    pid_t m_pulse = 0;
    bool m_stopped = false;
};

// The Capture page from construction to shown, by the sound server's state.
void BM_CapturePageOpen(benchmark::State &state)
{
    SoundServerState server(int(state.range(0)));
    state.SetLabel(server.label());
    AppState coordinator(AppStateDependencies::production());
    if (!server.apply()) {
        state.SkipWithError("no sound server pid");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            CaptureView page(coordinator);
            page.show();
            QCoreApplication::processEvents();
            state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CapturePageOpen)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// For comparison: the microphone check itself, which the page leaves to a
// worker; this is how long the page would hang if it asked on the GUI thread.
void BM_MicrophoneCheck(benchmark::State &state)
{
    SoundServerState server(int(state.range(0)));
    state.SetLabel(server.label());
    if (!server.apply()) {
        state.SkipWithError("no sound server pid");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(pulseMicrophoneAvailable());
}
BENCHMARK(BM_MicrophoneCheck)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    writeCaptureFiles();
    writeHistory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
