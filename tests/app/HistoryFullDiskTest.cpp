// A full disk under the captures or under the history: the user is told why
// where they are, and no capture leaves the history, not even across a
// restart.
#include "AppFixture.h"

#include "app/flows/HistoryFlows.h"
#include "common/SmallDisk.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>

namespace {

std::optional<QString> finishCapture(AppState &state)
{
    std::optional<std::optional<QString>> outcome;
    auto c = QObject::connect(&state, &AppState::captureFinished,
                              [&](const std::optional<QString> &path) { outcome = path; });
    state.stillCapture().captureFullscreen();
    pumpUntil([&] { return outcome.has_value(); });
    QObject::disconnect(c);
    return outcome ? *outcome : std::nullopt;
}

// Dates a file's last change back, as a file left from an earlier session.
void ageFile(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
}

QStringList namesIn(const HistoryStore &store)
{
    QStringList names;
    for (const HistoryItem &item : store.items) names << item.fileName;
    return names;
}

}  // namespace

class HistoryFullDisk : public AppFixture {
protected:
    // The file names the history file on disk lists.
    QStringList namesOnDisk()
    {
        QFile f(path("library/history.json"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList names;
        for (const QJsonValue &item : QJsonDocument::fromJson(f.readAll()).object().value("items").toArray())
            names << item.toObject().value("fileName").toString();
        return names;
    }
};

TEST_F(HistoryFullDisk, ACaptureTheFullDiskRefusesSaysTheDiskIsFull)
{
    SmallDisk disk(path("Pictures/Vellumark"), 256 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    auto state = makeStarted();
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(finishCapture(*state));
    EXPECT_EQ(state->lastCaptureError().value_or(""),
              QStringLiteral("Couldn’t save the capture: the disk is full. Free some space, then try again."));
    EXPECT_TRUE(state->history().items.isEmpty());
    EXPECT_TRUE(QDir(path("Pictures/Vellumark")).entryList(QDir::Files).isEmpty()) << "no empty or partial picture";

    disk.release();
    const auto saved = finishCapture(*state);
    ASSERT_TRUE(saved);
    EXPECT_FALSE(state->lastCaptureError());
    EXPECT_FALSE(QImage(*saved).isNull());
}

TEST_F(HistoryFullDisk, AHistoryTheDiskRefusedIsWrittenOnceThereIsRoomWithoutAnotherChange)
{
    SmallDisk disk(path("library"), 256 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    auto state = makeStarted();
    settle(*state);
    ASSERT_TRUE(disk.fill());
    const auto saved = finishCapture(*state);
    ASSERT_TRUE(saved);
    const QString name = QFileInfo(*saved).fileName();
    EXPECT_EQ(namesIn(state->history()), QStringList{name});

    // Told where the user is, with the cause.
    const QString told = HistoryFlows::writeFailureText({FileError::noSpace, false});
    EXPECT_TRUE(told.contains("the disk is full")) << told.toStdString();
    EXPECT_TRUE(pumpUntil([&] { return state->lastCaptureError() == told; }));
    EXPECT_TRUE(namesOnDisk().isEmpty());

    // Dismissed, the message stays away while the retries keep failing.
    std::atomic<int> failedRetries{0};
    state->historyFlows().writer().setWriteObserver(
        [&](const HistoryStore &, bool written) { failedRetries += !written; });
    state->setLastCaptureError(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return failedRetries > 0; })) << "the history is tried again";
    state->historyFlows().writer().flush();  // the retry's outcome is on its way to this thread
    state->historyFlows().writer().setWriteObserver({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->lastCaptureError());
    EXPECT_TRUE(namesOnDisk().isEmpty());
    EXPECT_TRUE(state->historyFlows().writer().hasUnwrittenStore());

    // Space comes back; nothing else changes, and the timer writes it.
    disk.release();
    EXPECT_TRUE(pumpUntil([&] { return namesOnDisk() == QStringList{name}; }));
    EXPECT_FALSE(state->historyFlows().writer().hasUnwrittenStore());
}

TEST_F(HistoryFullDisk, CapturesTheHistoryMissedAreListedAtTheNextStart)
{
    SmallDisk disk(path("library"), 256 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    QString first, missed;
    {
        auto state = makeStarted();
        const auto a = finishCapture(*state);
        ASSERT_TRUE(a);
        first = QFileInfo(*a).fileName();
        state->historyFlows().writer().flush();
        ASSERT_EQ(namesOnDisk(), QStringList{first});

        ASSERT_TRUE(disk.fill());
        capturer->displaySize = QSize(30, 20);
        const auto b = finishCapture(*state);
        ASSERT_TRUE(b);
        missed = QFileInfo(*b).fileName();
        state->historyFlows().writer().flush();  // quitting: still full
    }
    EXPECT_EQ(namesOnDisk(), QStringList{first});
    disk.release();

    // Beside them, files that are not captures of ours: never listed.
    const QString folder = path("Pictures/Vellumark");
    QImage other(6, 6, QImage::Format_ARGB32);
    other.fill(Qt::red);
    ASSERT_TRUE(other.save(folder + "/Screenshot from 2026-03-07.png"));
    ASSERT_TRUE(other.save(folder + "/" + QString(missed).replace(".png", "-edited-101500.png")));
    // All from before the next start, as the search asks.
    for (const QString &name : {missed, QStringLiteral("Screenshot from 2026-03-07.png"),
                                QString(missed).replace(".png", "-edited-101500.png")})
        ageFile(folder + "/" + name);

    auto state = makeStarted();
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 2; }));
    settle(*state);
    EXPECT_EQ(namesIn(state->history()), QStringList({missed, first}));
    const HistoryItem &item = state->history().items.front();
    EXPECT_EQ(item.kind, CaptureKind::screenshot);
    EXPECT_EQ(item.fileURL, folder + "/" + missed);
    EXPECT_EQ(item.pixelWidth, 30);
    EXPECT_EQ(item.pixelHeight, 20);
    state->historyFlows().writer().flush();
    EXPECT_EQ(namesOnDisk(), QStringList({missed, first}));
}
