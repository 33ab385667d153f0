// Capture history: loading and writing a 10,000-item history file, one
// housekeeping pass over a folder of 10,000 files, and the real program's
// start with 0 to 100,000 entries until its main window maps.
// Run with: scripts/bench.sh bench_history
#include "app_desktop/RealProcessDriver.h"
#include "history/CaptureHousekeeping.h"
#include "history/HistoryIndexWriter.h"
#include "history/HistoryStore.h"
#include "common/SmallDisk.h"
#include "shared/FileOps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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

// The same 10,000-entry write on a small disk of its own (a tmpfs), once
// roomy and once nearly full: only a little more than the new file fits
// beside the old one. Every write and the sync are checked; that must not
// make the ordinary write measurably slower.
void historyWriteOnDisk(benchmark::State &state, bool nearlyFull)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("disk"));
    SmallDisk disk(folder, 64ll << 20);
    if (!disk.mounted()) {
        state.SkipWithError(disk.skipReason().toUtf8().constData());
        return;
    }
    const HistoryStore store = bigStore(dir.path());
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
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("disk"));
    SmallDisk disk(folder, 64ll << 20);
    if (!disk.mounted()) {
        state.SkipWithError(disk.skipReason().toUtf8().constData());
        return;
    }
    const HistoryStore store = bigStore(dir.path());
    for (auto _ : state) {
        const auto bytes = HistoryStore::encode(store);
        QSaveFile file(folder + QStringLiteral("/history.json"));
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

}  // namespace
