// Captures of ours that the history file missed: which names are ours, what
// a search of the capture folders lists, and where the entries go.
#include "history/Fixtures.h"
#include "history/MissedCaptures.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace historytest;

namespace {

// Local time, because the times in capture names are read as local; tests convert to UTC where an
// entry's date is compared.
QDateTime local(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

bool writePicture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before it is saved.
    image.fill(Qt::darkMagenta);
    return image.save(path, "PNG");
}

QStringList namesOf(const QList<HistoryItem> &items)
{
    QStringList names;
    for (const HistoryItem &item : items) names << item.fileName;
    return names;
}

}  // namespace

// A name counts when it has the exact prefix, a real date and time, an optional number and the png
// or mp4 extension. The extension decides the kind. Any other word after the time, such as
// "webcam" or "edited", rules the name out.
TEST(MissedCaptures, OnlyTheNamesOurTemplatesMake)
{
    struct Case {
        const char *name;
        std::optional<CaptureKind> kind;
    };
    const Case cases[] = {
        {"Vellumark-2026-03-07-090503.png", CaptureKind::screenshot},
        {"Vellumark-2026-03-07-090503-2.png", CaptureKind::screenshot},
        {"Vellumark-2026-03-07-090503-10000.png", CaptureKind::screenshot},
        {"Vellumark-2026-03-07-090503.mp4", CaptureKind::recording},
        {"Vellumark-2026-03-07-090503-webcam.mp4", std::nullopt},    // a companion
        {"Vellumark-2026-03-07-090503-pipvideo.mp4", std::nullopt},  // a companion
        {"Vellumark-2026-03-07-090503-edited-101500.png", std::nullopt},
        {"Vellumark-2026-03-07-090503.vellumark", std::nullopt},
        {"Vellumark-2026-03-07-090503.jpg", std::nullopt},
        {"Vellumark-2026-03-07-090503.png.part", std::nullopt},
        {"vellumark-2026-03-07-090503.png", std::nullopt},
        {"Vellumark-2026-13-07-090503.png", std::nullopt},  // no 13th month
        {"Vellumark-2026-03-07-250503.png", std::nullopt},  // no 25th hour
        {"Vellumark-26-03-07-090503.png", std::nullopt},
        {"Screenshot from 2026-03-07 09-05-03.png", std::nullopt},
        {"Vellumark-capture.png", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MissedCaptures::captureKind(QString::fromUtf8(c.name)), c.kind) << c.name;
        // Both functions must agree on which names are ours, or a file could be accepted without a
        // date to sort it by.
        EXPECT_EQ(MissedCaptures::captureMoment(QString::fromUtf8(c.name)).has_value(), c.kind.has_value()) << c.name;
    }
    // The number just separates captures of one second; it doesn't change the moment.
    EXPECT_EQ(MissedCaptures::captureMoment("Vellumark-2026-03-07-090503-3.png"), local(2026, 3, 7, 9, 5, 3));
}

// Fills two folders with captures that should be found and near misses that differ in one respect,
// then checks the list, its order and the facts taken from each file.
TEST(MissedCaptures, SearchListsOurUnlistedCapturesNewestFirstAndNothingElse)
{
    QTemporaryDir dir;
    const QString shots = dir.filePath("Pictures/Vellumark");
    const QString movies = dir.filePath("Movies");
    QDir().mkpath(shots);
    QDir().mkpath(movies);
    auto shot = [&](const QString &name) { return shots + "/" + name; };
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // Two minutes before the scan's start, so these files count as left by an earlier run.
    const QDateTime before = started.addSecs(-120);

    // Ours and missed: two in one second, an older one, a movie.
    ASSERT_TRUE(writePicture(shot("Vellumark-2026-03-07-090503.png"), {40, 30}));
    ASSERT_TRUE(writePicture(shot("Vellumark-2026-03-07-090503-2.png"), {20, 10}));
    ASSERT_TRUE(writePicture(shot("Vellumark-2026-03-06-230000.png"), {8, 8}));
    ASSERT_TRUE(writeFile(movies + "/Vellumark-2026-03-07-100000.mp4", "movie"));
    ASSERT_TRUE(setModified(shot("Vellumark-2026-03-07-090503.png"), before));
    // One second later than its twin, in line with its higher number; the two names carry the same
    // second, and this one is expected first.
    ASSERT_TRUE(setModified(shot("Vellumark-2026-03-07-090503-2.png"), before.addSecs(1)));
    ASSERT_TRUE(setModified(shot("Vellumark-2026-03-06-230000.png"), before));
    ASSERT_TRUE(setModified(movies + "/Vellumark-2026-03-07-100000.mp4", before));
    // Not to be listed: already in the history, another program's, a
    // companion, a link, a hidden file, not a picture, a movie that does not
    // play, one written by the running program, one the retention would
    // expire at once.
    const QStringList skipped = {"Vellumark-2026-03-05-080000.png", "Screenshot 2026-03-07.png",
                                 "Vellumark-2026-03-07-090503-webcam.mp4", "Vellumark-2026-03-07-090504.png",
                                 ".Vellumark-2026-03-07-090505.png", "Vellumark-2026-03-07-090506.png",
                                 "Vellumark-2026-03-07-090507.png", "Vellumark-2020-01-01-000000.png"};
    for (const QString &name : skipped) {
        if (name == "Vellumark-2026-03-07-090504.png") {
            // Points to a picture that is itself listed, so the link is left out for being a link
            // and not for its content.
            ASSERT_TRUE(QFile::link(shot("Vellumark-2026-03-07-090503.png"), shot(name)));
            continue;
        }
        // The name is right but the bytes don't decode as an image.
        if (name == "Vellumark-2026-03-07-090506.png") ASSERT_TRUE(writeFile(shot(name), "no picture"));
        else ASSERT_TRUE(writePicture(shot(name), {4, 4}));
        // The file ending in 090507 gets a time 5 seconds after the start and so counts as written
        // by the running program, which records its own captures.
        ASSERT_TRUE(setModified(shot(name), name.endsWith("090507.png") ? started.addSecs(5) : before));
    }
    ASSERT_TRUE(writeFile(movies + "/Vellumark-2026-03-07-110000.mp4", "broken"));
    ASSERT_TRUE(setModified(movies + "/Vellumark-2026-03-07-110000.mp4", before));

    MissedCaptures::Scan scan;
    // The shots folder twice (as two kinds share it): listed once.
    scan.folders = {shots, movies, dir.filePath("Pictures/Vellumark/"), dir.filePath("gone")};
    // Known files are matched by standardized path, so the set has to be filled through the same
    // function.
    scan.known = {MissedCaptures::standardized(shot("Vellumark-2026-03-05-080000.png"))};
    scan.startedAt = started;
    // Compared with the date in the name: the 2020 picture was modified two minutes ago but is
    // still left out.
    scan.expiryCutoff = local(2025, 1, 1, 0, 0, 0).toUTC();
    QStringList probed;
    // Stands in for opening a movie, so short text files will do as videos. An empty result means
    // the movie doesn't play, which drops 110000.mp4 from the list.
    scan.probe = [&](const QString &path) -> std::optional<MissedCaptures::VideoFacts> {
        probed << QFileInfo(path).fileName();
        if (!path.endsWith("100000.mp4")) return std::nullopt;
        return MissedCaptures::VideoFacts{1280, 720, 12.5};
    };
    const QList<HistoryItem> found = MissedCaptures::find(scan);

    EXPECT_EQ(namesOf(found), QStringList({"Vellumark-2026-03-07-100000.mp4", "Vellumark-2026-03-07-090503-2.png",
                                           "Vellumark-2026-03-07-090503.png", "Vellumark-2026-03-06-230000.png"}));
    probed.sort();
    // Both movies with valid names are probed, and the webcam companion is not: names are checked
    // before a file is opened.
    EXPECT_EQ(probed, QStringList({"Vellumark-2026-03-07-100000.mp4", "Vellumark-2026-03-07-110000.mp4"}));
    ASSERT_EQ(found.size(), 4);
    const HistoryItem &movie = found[0];
    EXPECT_EQ(movie.kind, CaptureKind::recording);
    // Taken from the name as local time and stored as UTC; the modification time set above plays
    // no part.
    EXPECT_EQ(movie.createdAt, local(2026, 3, 7, 10, 0, 0).toUTC());
    EXPECT_EQ(movie.fileURL, movies + "/Vellumark-2026-03-07-100000.mp4");
    EXPECT_EQ(movie.pixelWidth, 1280);
    EXPECT_EQ(movie.pixelHeight, 720);
    EXPECT_EQ(movie.durationSeconds, 12.5);
    const HistoryItem &picture = found[2];
    EXPECT_EQ(picture.kind, CaptureKind::screenshot);
    EXPECT_EQ(picture.fileURL, shot("Vellumark-2026-03-07-090503.png"));
    EXPECT_EQ(picture.pixelWidth, 40);
    EXPECT_EQ(picture.pixelHeight, 30);
    EXPECT_FALSE(picture.durationSeconds);
    EXPECT_FALSE(picture.sourceFileName);
    EXPECT_FALSE(picture.id.isNull());
    // Two captures of the same second still get separate ids.
    EXPECT_NE(found[1].id, picture.id);
}

// Merging inserts without sorting the store again. With offsets from t, e at 50 goes before d at
// 40 and c at 30 before b at 20; z at 0 finds nothing older and goes to the end.
TEST(MissedCaptures, MergedEntriesStandBeforeTheFirstOlderEntry)
{
    auto entry = [](const QString &name, const QDateTime &when) {
        HistoryItem item;
        item.id = QUuid::createUuid();
        item.createdAt = when;
        item.fileName = name;
        return item;
    };
    const QDateTime t = QDateTime::fromSecsSinceEpoch(1772870000, Qt::UTC);
    HistoryStore store;
    // Newest first, except an import whose date lies behind its place.
    store.items = {entry("d", t.addSecs(40)), entry("b", t.addSecs(20)), entry("import", t.addSecs(60)),
                   entry("a", t.addSecs(10))};
    MissedCaptures::merge(store, {entry("e", t.addSecs(50)), entry("c", t.addSecs(30)), entry("z", t)});
    EXPECT_EQ(namesOf(store.items), QStringList({"e", "d", "c", "b", "import", "a", "z"}));

    // Two missed captures of one second, and a listed one of that second: the
    // missed ones, written later under the names left free, come first.
    HistoryStore same;
    same.items = {entry("listed", t)};
    // An entry of equal time counts as a place to insert before, not after. The new entries keep
    // the order they were passed in, so callers hand them over newest first.
    MissedCaptures::merge(same, {entry("third", t), entry("second", t)});
    EXPECT_EQ(namesOf(same.items), QStringList({"third", "second", "listed"}));
}
