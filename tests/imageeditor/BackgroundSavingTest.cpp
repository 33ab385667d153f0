// Save and Save As write on a worker: the GUI thread goes on answering, saves
// are written one at a time, a name another program took is never replaced
// and a full disk leaves the original alone.
#include "EditorTestSupport.h"
#include "common/GuiStallProbe.h"
#include "common/SmallDisk.h"
#include "common/StateWait.h"
#include "imageeditor/ImageEditorController.h"
#include "imageeditor/ImageEditorView.h"
#include "platform/OffGuiThread.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

QDateTime at(int h, int m, int s) { return QDateTime(QDate(2026, 3, 5), QTime(h, m, s)); }

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QImage decoded(const QString &path) { return QImageReader(path).read().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// The production writers behind a delay, counting how many write at once
// and, when asked to, the writes during which the GUI thread did not answer.
struct SlowWriter {
    int delayMs;
    bool checkGuiThread = false;
    std::shared_ptr<std::atomic<int>> active = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> mostAtOnce = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> writesTheGuiWaitedFor = std::make_shared<std::atomic<int>>(0);

    ImageEditorSaving::FileWriter writer() const
    {
        const ImageEditorSaving::FileWriter real;
        ImageEditorSaving::FileWriter slow;
        auto enter = [*this] {
            ++*calls;
            const int now = ++*active;
            int most = mostAtOnce->load();
            while (now > most && !mostAtOnce->compare_exchange_weak(most, now)) {}
            QThread::msleep(delayMs);  // the slow disk
            if (checkGuiThread && !GuiStallProbe::guiThreadAnswers()) ++*writesTheGuiWaitedFor;
        };
        slow.replace = [enter, real, active = active](const QString &path, const QByteArray &bytes) {
            enter();
            auto result = real.replace(path, bytes);
            --*active;
            return result;
        };
        slow.create = [enter, real, active = active](const QString &path, const QByteArray &bytes) {
            enter();
            auto result = real.create(path, bytes);
            --*active;
            return result;
        };
        return slow;
    }
};

struct BackgroundSaving : ::testing::Test {
    QTemporaryDir dir;
    RecordingHost host;
    QString shot;

    void SetUp() override { shot = picture(dir.path()); }
    QString picture(const QString &folder)
    {
        const QString path = folder + QStringLiteral("/Shot.png");
        EXPECT_TRUE(patternImage(160, 90).save(path));
        return path;
    }
    std::unique_ptr<ImageEditorController> open(const QString &path)
    {
        auto session = ImageEditorSession::open(path);
        EXPECT_TRUE(session);
        return std::make_unique<ImageEditorController>(*session, &host);
    }
    static void addRectangle(ImageEditorController &editor, double x, double y)
    {
        editor.applyDocumentChange([&](AnnotationDocument &d) { d.add(rectangleAt(x, y)); });
    }
    static bool finished(ImageEditorController &editor, int ms = statewait::untilItHolds())
    {
        return pumpUntil([&] { return !editor.isSaving(); }, ms);
    }
};

}  // namespace

TEST_F(BackgroundSaving, ASlowSaveLeavesTheGuiThreadAnsweringAndWritesTheEdit)
{
    auto editor = open(shot);
    addRectangle(*editor, 10, 20);
    const SlowWriter slow{2000, true};
    editor->setFileWriter(slow.writer());

    GuiStallProbe probe;
    editor->save();
    EXPECT_TRUE(editor->isSaving());
    ASSERT_TRUE(GuiStallProbe::runUntil([&] { return !editor->isSaving(); }));
    probe.stop();
    probe.print("a slow save");

    EXPECT_EQ(*slow.calls, 1);
    EXPECT_EQ(*slow.writesTheGuiWaitedFor, 0) << "the GUI thread waited for the disk";
    EXPECT_EQ(editor->statusText(), QStringLiteral("Saved"));
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_EQ(decoded(shot), *editor->renderedImage());
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Shot.png")});
    ASSERT_EQ(host.history.size(), 1);
    EXPECT_EQ(host.history[0].fileURL, shot);
}

TEST_F(BackgroundSaving, ASecondSaveWaitsForTheFirstAndTheLastEditIsOnDisk)
{
    auto editor = open(shot);
    const SlowWriter slow{300};
    editor->setFileWriter(slow.writer());
    addRectangle(*editor, 10, 20);
    editor->save();
    addRectangle(*editor, 100, 50);
    editor->save();
    const QImage last = *editor->renderedImage();
    ASSERT_TRUE(finished(*editor));

    EXPECT_EQ(*slow.calls, 2);
    EXPECT_EQ(*slow.mostAtOnce, 1);
    EXPECT_EQ(decoded(shot), last);
    EXPECT_FALSE(editor->hasUnsavedChanges());

    // Save As, then Save before the copy is written: the Save goes to the
    // copy the editor follows, as it would one after the other.
    addRectangle(*editor, 60, 5);
    editor->saveAs(at(14, 5, 9));
    addRectangle(*editor, 5, 60);
    editor->save();
    const QImage edited = *editor->renderedImage();
    ASSERT_TRUE(finished(*editor));
    const QString copy = dir.filePath(QStringLiteral("Shot-edited-140509.png"));
    EXPECT_EQ(editor->session().sourceURL, copy);
    EXPECT_EQ(editor->statusText(), QStringLiteral("Saved"));
    EXPECT_EQ(decoded(copy), edited);
    EXPECT_EQ(decoded(shot), last);
    EXPECT_EQ(*slow.mostAtOnce, 1);
}

TEST_F(BackgroundSaving, EditsMadeWhileSavingStayUnsaved)
{
    auto editor = open(shot);
    editor->setFileWriter(SlowWriter{300}.writer());
    addRectangle(*editor, 10, 20);
    const QImage saved = *editor->renderedImage();
    editor->save();
    addRectangle(*editor, 100, 50);
    ASSERT_TRUE(finished(*editor));
    EXPECT_EQ(decoded(shot), saved);
    EXPECT_TRUE(editor->hasUnsavedChanges());
}

TEST_F(BackgroundSaving, ClosingWaitsForTheSaveAndAGoneEditorStillWritesIt)
{
    auto editor = open(shot);
    editor->setFileWriter(SlowWriter{300}.writer());
    addRectangle(*editor, 10, 20);
    editor->save();
    editor->done();
    EXPECT_EQ(host.closed, 0);  // not while the save is written
    ASSERT_TRUE(finished(*editor));
    EXPECT_EQ(host.closed, 1);
    ASSERT_EQ(host.history.size(), 1);  // its outcome was recorded first

    // An editor destroyed mid-save: quitting waits for the file all the same.
    addRectangle(*editor, 100, 50);
    const QImage last = *editor->renderedImage();
    editor->save();
    editor->save();
    editor.reset();
    offgui::waitForFileWork();
    EXPECT_EQ(decoded(shot), last);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("Shot.png")});
}

TEST_F(BackgroundSaving, ACopySavedAsTheEditorClosesIsStillListedInTheHistory)
{
    auto editor = open(shot);
    editor->setFileWriter(SlowWriter{300}.writer());
    addRectangle(*editor, 10, 20);
    const QImage edited = *editor->renderedImage();
    editor->saveAs(at(9, 30, 0));
    editor.reset();  // the sheet is closed under the save
    const QString copy = dir.filePath(QStringLiteral("Shot-edited-093000.png"));
    ASSERT_TRUE(pumpUntil([&] { return !host.history.isEmpty(); }));
    ASSERT_EQ(host.history.size(), 1);
    EXPECT_EQ(host.history[0].fileURL, copy);
    EXPECT_EQ(host.history[0].sourceFileName, QStringLiteral("Shot.png"));
    EXPECT_EQ(decoded(copy), edited);
}

TEST_F(BackgroundSaving, DoneDuringASaveDecidesOnceItHasEnded)
{
    const struct {
        const char *what;
        bool failing;
        bool closes;
    } cases[] = {
        {"a save that succeeds closes without asking", false, true},
        {"a failed save asks about the unsaved edits", true, false},
    };
    for (const auto &c : cases) {
        host.closed = 0;
        ImageEditorView view(*ImageEditorSession::open(shot), &host);
        view.show();
        ImageEditorSaving::FileWriter writer = SlowWriter{300}.writer();
        if (c.failing)
            writer.replace = [](const QString &, const QByteArray &) -> std::expected<void, FileError> {
                QThread::msleep(300);  // the slow disk
                return std::unexpected(FileError::noSpace);
            };
        view.controller().setFileWriter(writer);
        addRectangle(view.controller(), 10, 20);
        view.findChild<QPushButton *>(QStringLiteral("editorSave"))->click();
        view.findChild<QPushButton *>(QStringLiteral("editorDone"))->click();
        EXPECT_FALSE(view.unsavedQuestion()) << c.what;
        ASSERT_TRUE(finished(view.controller())) << c.what;
        EXPECT_EQ(host.closed, c.closes ? 1 : 0) << c.what;
        EXPECT_EQ(bool(view.unsavedQuestion()), !c.closes) << c.what;
        if (view.unsavedQuestion()) view.unsavedQuestion()->findChild<QPushButton *>(QStringLiteral("editorUnsavedCancel"))->click();
    }

    // The question's Save closes once the file is written.
    host.closed = 0;
    ImageEditorView view(*ImageEditorSession::open(shot), &host);
    view.show();
    view.controller().setFileWriter(SlowWriter{300}.writer());
    addRectangle(view.controller(), 30, 30);
    view.requestDone();
    ASSERT_TRUE(view.unsavedQuestion());
    view.unsavedQuestion()->findChild<QPushButton *>(QStringLiteral("editorUnsavedSave"))->click();
    EXPECT_EQ(host.closed, 0);
    ASSERT_TRUE(finished(view.controller()));
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(decoded(shot), *view.controller().renderedImage());
}

TEST_F(BackgroundSaving, SaveAsNeverReplacesAFileAnotherProgramTookMeanwhile)
{
    auto editor = open(shot);
    addRectangle(*editor, 10, 20);
    const QString chosen = dir.filePath(QStringLiteral("Shot-edited-140509.png"));
    const QByteArray theirs("another program's file, not a picture");
    // The name is free when Save As is chosen; another program takes it just
    // before the editor's file is created.
    ImageEditorSaving::FileWriter racing;
    racing.create = [real = ImageEditorSaving::FileWriter().create, theirs](const QString &desired, const QByteArray &bytes) {
        QFile other(desired);
        if (other.open(QIODevice::WriteOnly | QIODevice::NewOnly)) other.write(theirs);
        other.close();
        return real(desired, bytes);
    };
    editor->setFileWriter(racing);
    ASSERT_FALSE(QFileInfo::exists(chosen));
    editor->saveAs(at(14, 5, 9));
    ASSERT_TRUE(finished(*editor));

    const QString next = dir.filePath(QStringLiteral("Shot-edited-140509-2.png"));
    EXPECT_EQ(bytesOf(chosen), theirs);
    EXPECT_EQ(editor->statusText(), QStringLiteral("Saved a copy as Shot-edited-140509-2.png"));
    EXPECT_EQ(editor->session().sourceURL, next);
    EXPECT_EQ(decoded(next), *editor->renderedImage());
    ASSERT_EQ(host.history.size(), 1);
    EXPECT_EQ(host.history[0].fileURL, next);
    EXPECT_EQ(entriesOf(dir.path()),
              (QStringList{QStringLiteral("Shot-edited-140509-2.png"), QStringLiteral("Shot-edited-140509.png"),
                           QStringLiteral("Shot.png")}));
}

TEST_F(BackgroundSaving, AFullDiskLeavesTheOriginalAndSaysSo)
{
    const QString folder = dir.filePath(QStringLiteral("disk"));
    SmallDisk disk(folder, 256 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    const QString original = picture(folder);
    const QByteArray before = bytesOf(original);
    const struct {
        const char *what;
        bool asCopy;
        const char *status;
    } cases[] = {
        {"Save", false, "Save failed"},
        {"Save As", true, "Couldn’t save a copy"},
    };
    for (const auto &c : cases) {
        auto editor = open(original);
        addRectangle(*editor, 10, 20);
        ASSERT_TRUE(disk.fill()) << c.what;
        if (c.asCopy) editor->saveAs(at(14, 5, 9));
        else editor->save();
        ASSERT_TRUE(finished(*editor)) << c.what;
        EXPECT_EQ(editor->statusText(), QString::fromUtf8(c.status)) << c.what;
        EXPECT_TRUE(editor->hasUnsavedChanges()) << c.what;
        EXPECT_EQ(editor->session().sourceURL, original) << c.what;
        EXPECT_EQ(bytesOf(original), before) << c.what;
        EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("Shot.png")}) << c.what;  // no temporary file left
        EXPECT_TRUE(host.history.isEmpty()) << c.what;

        // With room again the same editor saves.
        disk.release();
        if (c.asCopy) editor->saveAs(at(14, 5, 9));
        else editor->save();
        ASSERT_TRUE(finished(*editor)) << c.what;
        EXPECT_FALSE(editor->hasUnsavedChanges()) << c.what;
        EXPECT_EQ(decoded(editor->session().sourceURL), *editor->renderedImage()) << c.what;
        if (c.asCopy) {
            EXPECT_EQ(bytesOf(original), before);
        }
        // Back to the untouched original for the next case.
        QFile::remove(folder + QStringLiteral("/Shot-edited-140509.png"));
        QFile restore(original);
        ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
        restore.write(before);
        restore.close();
        host.history.clear();
    }
}
