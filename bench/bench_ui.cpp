// The visible application on the test desktop: process start to the main
// window shown, and the History page with 10,000 entries (first paint, and
// scrolling through every row). Run with: scripts/bench.sh bench_ui
#include "app/AppState.h"
#include "history/HistoryStore.h"
#include "app/pages/HistoryView.h"
#include "platform/x11/X11WindowList.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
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

void writeHistory()
{
    HistoryStore store;
    store.retentionDays = 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kHistoryItems; ++i) {
        const QString name = QStringLiteral("Screenshot %1.png").arg(i);
        store.items.append({QUuid::createUuid(), i % 5 ? CaptureKind::screenshot : CaptureKind::recording,
                            now.addSecs(-i), name, g_dir->filePath(name), 1920, 1080,
                            i % 5 ? std::nullopt : std::optional(12.5), std::nullopt});
    }
    QDir().mkpath(g_dir->filePath(QStringLiteral("data/Vellumark")));
    QFile f(g_dir->filePath(QStringLiteral("data/Vellumark/history.json")));
    f.open(QIODevice::WriteOnly);
    f.write(*HistoryStore::encode(store));
}

// The page is measured before the start block runs, so the 10,000 entries
// (whose files don't exist) are all still in the history.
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
        if (scrollThrough) {
            auto *list = view.findChild<QScrollArea *>(QStringLiteral("historyList"));
            QScrollBar *bar = list->verticalScrollBar();
            while (bar->value() < bar->maximum() || view.rows().size() < kHistoryItems) {
                bar->setValue(bar->value() + list->viewport()->height());
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                view.repaint();
                if (bar->value() >= bar->maximum() && view.rows().size() >= kHistoryItems) break;
            }
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["rows"] = view.rows().size();
    }
}
BENCHMARK(BM_HistoryPage10k)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    writeHistory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
