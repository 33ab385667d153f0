// The real program with its media module damaged or swapped, a recording
// in its history: the History page makes the recording's thumbnail at the
// start, which opens the module. The program starts and stays, and the
// record key says why there is no recording.
#include "app_desktop/RecordingRunSetup.h"
#include "history/HistoryStore.h"
#include "modules/host/ModuleLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace realprocess;

namespace {

// Gives the module's bytes from the folder the loader itself names. A file that can't be opened
// gives an empty array, which the test's size check turns into a failure.
QByteArray builtModule(const char *name)
{
    QFile f(QDir(modules::moduleDirectory()).filePath(modules::moduleFileName(QLatin1StringView(name))));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A history of one recording, as an earlier run left it.
bool seedRecording()
{
    QDir().mkpath(picturesFolder());
    QDir().mkpath(QFileInfo(historyFile()).path());
    const QString movie = picturesFolder() + QStringLiteral("/Vellumark-seeded.mp4");
    // The clip is one second of red at 320x180, and -y replaces a leftover of the same name.
    // QProcess::execute gives a negative number when the tool can't start or crashes, so that too
    // ends in false.
    if (QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                     "color=c=red:s=320x180:d=1", "-pix_fmt", "yuv420p", "-c:v",
                                                     "libx264", movie}) != 0)
        return false;
    HistoryStore store;
    // 0 days means keep forever, so no clean-up by age can take the seeded item.
    store.retentionDays = 0;
    HistoryItem item;
    item.id = QUuid::createUuid();
    item.kind = CaptureKind::recording;
    item.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    item.fileName = QFileInfo(movie).fileName();
    item.fileURL = movie;
    item.pixelWidth = 320;
    item.pixelHeight = 180;
    item.durationSeconds = 1.0;
    store.items.prepend(item);
    const auto encoded = HistoryStore::encode(store);
    QFile f(historyFile());
    // The checks run left to right: the file is opened, and so emptied, only once the store has
    // been encoded. A short write counts as failure.
    return encoded && f.open(QIODevice::WriteOnly) && f.write(*encoded) == encoded->size();
}

// The media member is a function, not bytes, so the module is read while the test runs and not
// while the static table is set up.
struct Damage {
    const char *what;
    QByteArray (*media)();  // what lies where vellumark-media.so belongs
    const char *why;        // what the record key says
};

const Damage kDamages[] = {
    {"cut in half",
     [] {
         const QByteArray whole = builtModule("media");
         return whole.left(whole.size() / 2);
     },
     "Recording needs Vellumark's module vellumark-media.so, which is damaged (cut short): reinstall Vellumark."},
    {"the OCR module in its place", [] { return builtModule("ocr"); },
     "Recording needs Vellumark's module vellumark-media.so, but that file holds the module vellumark-ocr.so: "
     "reinstall Vellumark."},
};

class DamagedMediaModule : public ::testing::TestWithParam<Damage> {};

}  // namespace

TEST_P(DamagedMediaModule, TheProgramStartsAndTheRecordKeySaysWhy)
{
    freshRecordings();
    ASSERT_TRUE(seedRecording());
    const QByteArray media = GetParam().media();
    // Catches a module that couldn't be read: its empty array, or half of it, has size 0.
    ASSERT_GT(media.size(), 1000);
    QTemporaryDir modules;
    QFile file(modules.filePath(QStringLiteral("vellumark-media.so")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(media) == media.size());
    file.close();
    // Only the program started below looks there.
    qputenv("VELLUMARK_MODULE_DIR", QFile::encodeName(modules.path()));
    RecordingVellumark app;
    // The result is kept and checked only after the variable is unset. An ASSERT here would return
    // early and leave the variable set for later tests in this process.
    const bool started = app.start();
    qunsetenv("VELLUMARK_MODULE_DIR");
    ASSERT_TRUE(started);
    const QString why = QString::fromUtf8(GetParam().why);
    ASSERT_TRUE(waitFor([&] {
        return app.logged(QStringLiteral("A recording’s thumbnail needs Vellumark's module vellumark-media.so"));
    })) << "the History page never tried the recording's thumbnail";
    Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(startLeftMonitorRecording(app, input));
    ASSERT_TRUE(waitFor([&] { return !app.startFailures().isEmpty(); })) << "the recording neither began nor failed";
    EXPECT_EQ(app.startFailures().front(), why);
    EXPECT_TRUE(app.began().empty());
    EXPECT_TRUE(app.mainWindowShown()) << "the program went away";
    // kill gives 0 only while the process exists, so this also shows that the refused recording
    // didn't end the program.
    ASSERT_EQ(::kill(pid_t(app.pid()), SIGTERM), 0);
    EXPECT_EQ(app.waitForExit(30000), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedMediaModule, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage> &param) {
                             // Index 0 is the first entry of kDamages, and any other index is
                             // named Swapped. A third entry needs its own name here, as googletest
                             // refuses duplicates.
                             return param.index == 0 ? std::string("CutInHalf") : std::string("Swapped");
                         });
