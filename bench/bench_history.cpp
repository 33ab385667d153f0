// Capture history: loading and writing a 10,000-item history file, one
// housekeeping pass over a folder of 10,000 files, the real program's start
// with 0 to 100,000 entries until its main window maps, and how long a long
// history keeps the History page from listing anything.
//
// BM_HistoryListShownAgainstEmptyStart: the peer is the program's own start
// with an empty history, from launch until its main window is on screen with
// its page drawn (the empty state's grey canvas). Against it,
// in the same rounds (interleaved, page cache warm for both), the start with
// 10,000 and with 100,000 entries (the file as the program writes it, every
// file there) from launch until the History page shows its first rows on
// screen. It reports the ratio to the peer of the same round (min, median,
// max) and the load average before and after. Goal: at most 1.5 at 100,000.
// Run with: scripts/bench.sh bench_history
#include "app_desktop/RealProcessDriver.h"
#include "history/CaptureHousekeeping.h"
#include "history/HistoryIndexWriter.h"
#include "history/HistoryStore.h"
#include "common/SmallDisk.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "shared/FileOps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

constexpr int kItems = 10000;
constexpr int kFiles = 10000;

HistoryStore bigStore(const QString &folder)
{
    HistoryStore store;
    store.retentionDays = 30;
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC);
    for (int i = 0; i < kItems; ++i) {
        HistoryItem item;
        item.id = QUuid::createUuid();
        item.kind = i % 3 ? CaptureKind::screenshot : CaptureKind::recording;
        item.createdAt = base.addSecs(-i * 60);
        item.fileName = QStringLiteral("Vellumark-2025-06-15-%1.png").arg(i, 6, 10, QLatin1Char('0'));
        item.fileURL = folder + QLatin1Char('/') + item.fileName;
        item.pixelWidth = 1920;
        item.pixelHeight = 1080;
        if (item.kind == CaptureKind::recording) item.durationSeconds = 12.25 + i;
        store.items.append(item);
    }
    return store;
}

void touch(const QString &path, qint64 ageSeconds, bool marked)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    f.close();
    if (marked) fileops::setCompanionMarker(path);
    const time_t when = time(nullptr) - ageSeconds;
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// A save folder of 10,000 files: captures, their companions, and stale
// marked companions whose capture is gone (two in ten).
void fillFolder(const QString &folder)
{
    for (int i = 0; i < kFiles; ++i) {
        const QString stem = folder + QStringLiteral("/Rec-%1").arg(i);
        switch (i % 10) {
        case 0: touch(stem + QStringLiteral("-webcam.mp4"), 3600, true); break;
        case 1: touch(stem + QStringLiteral("-pip.json"), 3600, true); break;
        default: touch(stem + (i % 2 ? QStringLiteral(".mp4") : QStringLiteral(".png")), 3600, false); break;
        }
    }
}

void BM_HistoryWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const HistoryStore store = bigStore(dir.path());
    HistoryIndexWriter writer(dir.filePath(QStringLiteral("Vellumark/history.json")));
    for (auto _ : state) {
        writer.enqueue(store);
        writer.flush();  // encode and atomic write, waited for
    }
    state.counters["bytes"] = QFileInfo(writer.url()).size();
}
BENCHMARK(BM_HistoryWrite)->Unit(benchmark::kMillisecond);

// The 10,000-entry history, and a small disk of its own (a tmpfs) to write
// it on.
struct StoreOnSmallDisk {
    // Skips the benchmark, saying why, where the disk could not be mounted.
    bool ready(benchmark::State &state)
    {
        if (disk.mounted()) return true;
        state.SkipWithError(disk.skipReason().toUtf8().constData());
        return false;
    }

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("disk"));
    SmallDisk disk{folder, 64ll << 20};
    const HistoryStore store = bigStore(dir.path());
};

// The same 10,000-entry write on a small disk of its own (a tmpfs), once
// roomy and once nearly full: only a little more than the new file fits
// beside the old one. Every write and the sync are checked; that must not
// make the ordinary write measurably slower.
void historyWriteOnDisk(benchmark::State &state, bool nearlyFull)
{
    StoreOnSmallDisk on;
    if (!on.ready(state)) return;
    const QString &folder = on.folder;
    const HistoryStore &store = on.store;
    const QByteArray bytes = *HistoryStore::encode(store);
    HistoryIndexWriter writer(folder + QStringLiteral("/history.json"));
    writer.enqueue(store);
    writer.flush();
    if (nearlyFull) {
        // Leave room for the new file and 64 KB more.
        struct statvfs fs {};
        ::statvfs(QFile::encodeName(folder).constData(), &fs);
        const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
        QFile filler(folder + QStringLiteral("/filler"));
        filler.open(QIODevice::WriteOnly);
        filler.write(QByteArray(free - bytes.size() - (64 << 10), 'f'));
        filler.close();
    }
    bool allWritten = true;
    writer.setWriteObserver([&](const HistoryStore &, bool written) { allWritten = allWritten && written; });
    for (auto _ : state) {
        writer.enqueue(store);
        writer.flush();
    }
    if (!allWritten) state.SkipWithError("a write failed");
    struct statvfs fs {};
    ::statvfs(QFile::encodeName(folder).constData(), &fs);
    state.counters["freeKB"] = double(fs.f_bavail) * double(fs.f_frsize) / 1024.0;
}

void BM_HistoryWriteRoomyDisk(benchmark::State &state) { historyWriteOnDisk(state, false); }
BENCHMARK(BM_HistoryWriteRoomyDisk)->Unit(benchmark::kMillisecond);

void BM_HistoryWriteNearlyFullDisk(benchmark::State &state) { historyWriteOnDisk(state, true); }
BENCHMARK(BM_HistoryWriteNearlyFullDisk)->Unit(benchmark::kMillisecond);

// Reference in the same run: the plain QSaveFile write the history used to
// make, which could report success after a failed buffered write.
void BM_HistoryWriteQSaveFileReference(benchmark::State &state)
{
    StoreOnSmallDisk on;
    if (!on.ready(state)) return;
    for (auto _ : state) {
        const auto bytes = HistoryStore::encode(on.store);
        QSaveFile file(on.folder + QStringLiteral("/history.json"));
        file.open(QIODevice::WriteOnly);
        file.write(*bytes);
        file.commit();
    }
}
BENCHMARK(BM_HistoryWriteQSaveFileReference)->Unit(benchmark::kMillisecond);

void BM_HistoryLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    fileops::writeAtomically(path, *HistoryStore::encode(bigStore(dir.path())));
    for (auto _ : state) {
        HistoryFileRead read = readHistoryFile(path);
        if (read.store.items.size() != kItems) state.SkipWithError("history did not load");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);

// The finders of one pass over a 10,000-file save folder (nothing removed,
// so every iteration sees the same folder).
void BM_HousekeepingScan(benchmark::State &state)
{
    QTemporaryDir dir;
    fillFolder(dir.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype found = 0;
    for (auto _ : state) {
        found = CaptureHousekeeping::expiredCompanionFiles(dir.path(), now, 900).size();
        benchmark::DoNotOptimize(CaptureHousekeeping::expiredCaptureFiles(dir.path(), {}, now, 900));
    }
    state.counters["orphans"] = static_cast<double>(found);
}
BENCHMARK(BM_HousekeepingScan)->Unit(benchmark::kMillisecond);

// The missing-file check of a 10,000-item history whose files are gone.
void BM_HistoryRemoveMissingFiles(benchmark::State &state)
{
    QTemporaryDir dir;
    const HistoryStore store = bigStore(dir.path());
    for (auto _ : state) {
        HistoryStore copy = store;
        if (copy.removeMissingFiles().size() != kItems) state.SkipWithError("entries not found missing");
    }
}
BENCHMARK(BM_HistoryRemoveMissingFiles)->Unit(benchmark::kMillisecond);

// A whole pass that also deletes what it finds; the folder is rebuilt
// outside the timing before each pass.
void BM_HousekeepingPassWithDeletes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int64_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = dir.filePath(QStringLiteral("pass"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        fillFolder(folder);
        state.ResumeTiming();
        deleted = CaptureHousekeeping::deleteFiles(CaptureHousekeeping::expiredCompanionFiles(folder, now, 900)).count;
    }
    state.counters["deleted"] = static_cast<double>(deleted);
}
BENCHMARK(BM_HousekeepingPassWithDeletes)->Unit(benchmark::kMillisecond)->Iterations(5);

// Peer: find(1) listing the same folder's old plain files.
void BM_PeerFindScan(benchmark::State &state)
{
    QTemporaryDir dir;
    fillFolder(dir.path());
    for (auto _ : state) {
        QProcess find;
        find.start(QStringLiteral("find"), {dir.path(), QStringLiteral("-maxdepth"), QStringLiteral("1"),
                                            QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-not"),
                                            QStringLiteral("-name"), QStringLiteral(".*"), QStringLiteral("-mmin"),
                                            QStringLiteral("+15")});
        find.waitForFinished(-1);
        benchmark::DoNotOptimize(find.readAllStandardOutput());
    }
}
BENCHMARK(BM_PeerFindScan)->Unit(benchmark::kMillisecond);

// The real program started with a history of `history_items` entries (their
// files all there), from its launch until its main window maps. The history
// is read after the window is up: the time must not grow with the history.
void BM_StartupToMainWindowMapped(benchmark::State &state)
{
    using namespace realprocess;
    const int items = int(state.range(0));
    Screen screen;
    if (!screen.ok()) {
        state.SkipWithError("needs the test desktop");
        return;
    }
    QTemporaryDir dir;
    QStringList names;
    names.reserve(items);
    for (int i = 0; i < items; ++i) names << QStringLiteral("Vellumark-%1.png").arg(i);
    if (!seedHistory(dir.filePath(QStringLiteral("shots")), names, false)) {
        state.SkipWithError("could not write the history");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        RealVellumark app;
        if (!app.start()) {
            state.SkipWithError("the main window never mapped");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Ended by SIGKILL: the file is only ever replaced whole, so the
        // next start reads the same history.
    }
    state.counters["history_items"] = items;
}
BENCHMARK(BM_StartupToMainWindowMapped)
    ->ArgName("history_items")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

// What the lower half of the main window shows: the History page's rows
// (their white cards), or the page drawn without rows (its grey canvas, as
// under "Loading history…" and the empty state), or not yet the page.
enum class PageShows { nothing, page, rows };

PageShows historyPage(X11ScreenGrabber &grabber, const QRect &client)
{
    const QRect lower(client.x(), client.y() + client.height() / 2, client.width(), client.height() / 2);
    const auto image = grabber.grabRoot(lower);
    if (!image) return PageShows::nothing;
    int white = 0, canvas = 0, all = 0;
    for (int y = 0; y < image->height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image->constScanLine(y));
        for (int x = 0; x < image->width(); x += 2, ++all) {
            white += (line[x] & 0xFFFFFF) == 0xFFFFFF;
            canvas += (line[x] & 0xFFFFFF) == 0xF4F6F8;
        }
    }
    if (white >= 5000) return PageShows::rows;
    return canvas * 3 >= all ? PageShows::page : PageShows::nothing;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> values)
{
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void BM_HistoryListShownAgainstEmptyStart(benchmark::State &state)
{
    using namespace realprocess;
    Screen screen;
    if (!screen.ok()) {
        state.SkipWithError("needs the test desktop");
        return;
    }
    // The three history files, each written the way the program writes it.
    QTemporaryDir dir;
    const QString shots = dir.filePath(QStringLiteral("shots"));
    const std::vector<int> sizes = {0, 10000, 100000};
    std::map<int, QByteArray> files;
    for (int size : sizes) {
        QStringList names;
        for (int i = 0; i < size; ++i) names << QStringLiteral("Vellumark-%1.png").arg(i);
        if (!seedHistory(shots, names, false)) {
            state.SkipWithError("could not write the history");
            return;
        }
        QFile f(historyFile());
        f.open(QIODevice::ReadOnly);
        files[size] = f.readAll();
    }
    const double loadBefore = loadAverage();
    std::map<int, std::vector<double>> seconds, ratios;
    X11ScreenGrabber grabber;
    for (auto _ : state) {
        double peer = 0;
        for (int size : sizes) {
            if (!fileops::writeAtomically(historyFile(), files[size])) {
                state.SkipWithError("could not put the history in place");
                return;
            }
            QElapsedTimer clock;
            clock.start();
            RealVellumark app;
            if (!app.start()) {
                state.SkipWithError("the main window never mapped");
                return;
            }
            const PageShows wanted = size > 0 ? PageShows::rows : PageShows::page;
            if (!waitFor([&] { return historyPage(grabber, app.mainWindow()->clientPixelFrame) == wanted; }, 600000)) {
                state.SkipWithError(size > 0 ? "the History page never listed the entries" : "the page was never drawn");
                return;
            }
            const double took = double(clock.nsecsElapsed()) / 1e9;
            seconds[size].push_back(took);
            if (size == 0) peer = took;
            else ratios[size].push_back(took / peer);
        }
    }
    const double loadAfter = loadAverage();
    for (int size : sizes) {
        const Spread s = spread(seconds[size]);
        const std::string n = std::to_string(size / 1000) + "k";
        state.counters["s_" + n + "_median"] = s.median;
        if (size == 0) continue;
        const Spread r = spread(ratios[size]);
        state.counters["ratio_" + n + "_min"] = r.min;
        state.counters["ratio_" + n + "_median"] = r.median;
        state.counters["ratio_" + n + "_max"] = r.max;
        std::printf("list shown at %6d entries: %.2f s median; against the empty start: %.2f / %.2f / %.2f "
                    "(min / median / max)\n",
                    size, s.median, r.min, r.median, r.max);
    }
    std::printf("empty start (the peer): %.2f s median; load %.1f before, %.1f after\n", spread(seconds[0]).median,
                loadBefore, loadAfter);
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = loadAfter;
}
BENCHMARK(BM_HistoryListShownAgainstEmptyStart)->Unit(benchmark::kSecond)->Iterations(7);

}  // namespace
