// How long the GUI thread stops answering while a housekeeping pass runs over
// a 10,000-entry history of which 2,000 entries have expired: their captures
// (small real files) go to the freedesktop Trash under the temporary
// XDG_DATA_HOME. A thread of its own posts an event to the GUI thread every
// 2 ms; the largest delay between posting one and its handling, from the
// start of the pass until the pass is over, is `largest_stall_ms`. The
// iteration time is the whole pass, from the request to the moved files.
// Run with: scripts/bench.sh bench_housekeeping
#include "app/coordinator/AppState.h"
#include "capture/SaveLocationPreferences.h"
#include "common/GuiStallProbe.h"
#include "fakes/CoordinatorFakes.h"
#include "history/HistoryStore.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "shared/FileOps.h"
#include "platform/SettingsStore.h"
#include "windows/WindowSnapService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr int kHistoryItems = 10000;
constexpr int kExpiredItems = 2000;
constexpr int kProbePeriodMs = 2;
constexpr int kPassTimeoutMs = 120000;

// What one pass is expected to leave behind, and how far the check of the
// expired files has got (each file is looked at until it is gone, then never
// again, so polling costs the GUI thread next to nothing).
struct Pass {
    QStringList expiredFiles;
    qsizetype checkedGone = 0;
    std::optional<HousekeepingReport> report;
    QFuture<HousekeepingReport> running;
    bool started = false;
};

// Starts the pass from the event loop, as the settings' clean-up button does.
void startHousekeeping(AppState &state, Pass &pass)
{
    QMetaObject::invokeMethod(
        &state, [&state, &pass] {
            pass.running = state.historyFlows().runHousekeeping(true);
            pass.started = true;
        }, Qt::QueuedConnection);
}

// Whether the pass is over: the expired entries are out of the history and
// their files have left the captures folder.
bool housekeepingDone(const AppState &state, Pass &pass)
{
    // The pass ends once its changes are in the history.
    if (!pass.started || !pass.running.isFinished()) return false;
    if (!pass.report) pass.report = pass.running.result();
    if (state.history().items.size() != kHistoryItems - kExpiredItems) return false;
    while (pass.checkedGone < pass.expiredFiles.size()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(pass.expiredFiles[pass.checkedGone]).constData(), &st) == 0) return false;
        ++pass.checkedGone;
    }
    return true;
}

// One coordinator over doubles and a temporary folder, with its history file
// and captures written before it is built.
class Setup {
public:
    Setup()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        QDir().mkpath(path("data"));
        QDir().mkpath(path("config"));
        QDir().mkpath(capturesFolder());
        m_defaults = std::make_shared<SettingsStore>(path("settings.conf"));
        m_defaults->setBool(kDidConfirmSaveLocationKey, true);
        m_defaults->setBool(kRetentionKeepForeverMigratedKey, true);
        m_center = std::make_unique<SystemHotkeyCenter>(std::make_unique<FakeKeyGrabber>());
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString capturesFolder() const { return path("Pictures/Vellumark"); }
    QString trashFolder() const { return path("data/Trash/files"); }
    bool valid() const { return m_dir.isValid(); }

    // A one-day retention; the newest 8,000 entries are hours old, the last
    // 2,000 two days and more. Every entry's capture is a small file.
    bool writeHistory(Pass &pass)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QByteArray bytes(1024, 'v');
        HistoryStore store;
        store.retentionDays = 1;
        for (int i = 0; i < kHistoryItems; ++i) {
            const bool expired = i >= kHistoryItems - kExpiredItems;
            HistoryItem item;
            item.id = QUuid::createUuid();
            item.createdAt = expired ? now.addDays(-2).addSecs(-(i - (kHistoryItems - kExpiredItems)) * 60)
                                     : now.addSecs(-i * 5);
            item.fileName = QStringLiteral("Vellumark-%1.png").arg(i, 5, 10, QLatin1Char('0'));
            item.fileURL = capturesFolder() + QLatin1Char('/') + item.fileName;
            item.pixelWidth = 1920;
            item.pixelHeight = 1080;
            QFile file(*item.fileURL);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
            if (expired) pass.expiredFiles << *item.fileURL;
            store.items.append(item);
        }
        QDir().mkpath(path("library"));
        const auto encoded = HistoryStore::encode(store);
        return encoded && fileops::writeAtomically(path("library/history.json"), *encoded).has_value();
    }

    // Built without its start block: that would run the start-up pass over
    // the expired entries before the measured one.
    std::unique_ptr<AppState> makeUnstarted()
    {
        auto state = std::make_unique<AppState>(dependencies());
        QCoreApplication::removePostedEvents(state.get(), QEvent::MetaCall);
        QCoreApplication::processEvents();
        return state;
    }

private:
    AppStateDependencies dependencies()
    {
        AppStateDependencies d;
        d.defaults = m_defaults;
        d.historyURL = path("library/history.json");
        d.libraryRoot = path("library");
        d.defaultCapturesDirectory = capturesFolder();
        d.temporaryFolder = path("tmp");
        d.capturer = std::make_shared<FakeCapturer>();
        d.displays = std::make_shared<FakeDisplays>();
        d.alerts = std::make_shared<FakeAlerts>();
        d.accessibilityTrust = std::make_shared<FakeTrust>();
        d.screenCaptureAccess = std::make_shared<FakeScreenAccess>();
        d.signing = [] { return std::optional<SigningInformation>(); };
        d.permissionProbe = std::make_shared<FakePermissionProbe>();
        d.hotkeyCenter = m_center.get();
        d.windowSnap = std::make_shared<WindowSnapService>(
            WindowSnapService::Platform{std::make_shared<FakeWindowOperations>(), std::make_shared<FakeApplications>(),
                                        std::make_shared<FakeScreenAreas>(), m_defaults},
            WindowSnapPreferences{});
        d.selectionOverlay = std::make_shared<FakeSelectionOverlay>();
        d.windowChooser = std::make_shared<FakeWindowChooser>();
        d.quickAccess = std::make_shared<FakeQuickAccess>();
        d.pinnedImages = std::make_shared<FakePinning>();
        d.snapPalette = std::make_shared<FakeSnapPalette>();
        d.windowPeek = std::make_shared<FakeSwitcher>();
        d.recordingFlows = std::make_shared<FakeRecordingFlows>();
        d.captureChooser = std::make_shared<FakeCaptureChooser>();
        d.imageOpening = std::make_shared<FakeImageOpening>();
        d.fileChooser = std::make_shared<FakeFileChooser>();
        d.dragEdgeSnap = std::make_shared<FakeMonitor>();
        d.displayLayouts = std::make_shared<FakeMonitor>();
        d.openFolder = [](const QString &) { return true; };
        d.chooseFolder = [](const QString &) { return std::nullopt; };
        d.watchMemoryPressure = false;
        // `trash` stays unset: the freedesktop Trash under XDG_DATA_HOME.
        return d;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<SettingsStore> m_defaults;
    std::unique_ptr<SystemHotkeyCenter> m_center;
};

qsizetype filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden).size(); }

void BM_HousekeepingGuiStall(benchmark::State &state)
{
    double worstStallMs = 0, stallSumMs = 0, passSumMs = 0, worstPassMs = 0;
    long long answered = 0;
    int passes = 0;
    for (auto _ : state) {
        Setup setup;
        Pass pass;
        if (!setup.valid() || !setup.writeHistory(pass)) {
            state.SkipWithError("could not write the history and its captures");
            return;
        }
        auto app = setup.makeUnstarted();
        if (app->servicesStarted() || app->history().items.size() != kHistoryItems) {
            state.SkipWithError("the history did not load untouched");
            return;
        }

        GuiStallProbe probe(kProbePeriodMs);
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        bool done = false;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!housekeepingDone(*app, pass)) return;
            done = true;
            loop.quit();
        });
        QTimer::singleShot(kPassTimeoutMs, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        startHousekeeping(*app, pass);
        poll.start();
        loop.exec();
        const double passMs = double(clock.nsecsElapsed()) / 1e6;
        poll.stop();
        probe.stop();
        if (!done) {
            state.SkipWithError("housekeeping never finished");
            return;
        }
        state.SetIterationTime(passMs / 1000.0);

        const double stallMs = probe.largestDelayMs();
        worstStallMs = std::max(worstStallMs, stallMs);
        worstPassMs = std::max(worstPassMs, passMs);
        stallSumMs += stallMs;
        passSumMs += passMs;
        answered += probe.answered();
        ++passes;

        if (filesIn(setup.trashFolder()) != kExpiredItems ||
            filesIn(setup.capturesFolder()) != kHistoryItems - kExpiredItems) {
            state.SkipWithError("the expired captures did not all reach the Trash");
            return;
        }
        if (pass.report && pass.report->expiredEntries != kExpiredItems) {
            state.SkipWithError("the report counts other expired entries");
            return;
        }
        app.reset();
    }
    if (passes == 0) return;
    state.counters["largest_stall_ms"] = worstStallMs;
    state.counters["mean_largest_stall_ms"] = stallSumMs / passes;
    state.counters["pass_ms"] = passSumMs / passes;
    state.counters["longest_pass_ms"] = worstPassMs;
    state.counters["probe_events"] = double(answered) / passes;
}
BENCHMARK(BM_HousekeepingGuiStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
