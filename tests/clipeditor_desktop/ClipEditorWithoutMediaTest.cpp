// A recording opened from the History page when FFmpeg isn't installed: the
// page says why the clip editor can't open it, no editor comes up, and the
// program goes on working.
#include "app_desktop/OpenInClipEditor.h"
#include "app_desktop/RealProcessDriver.h"
#include "history/HistoryItem.h"
#include "modules/media/api/MediaModuleApi.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using realprocess::waitFor;

QString recordingsFolder() { return QDir::homePath() + QStringLiteral("/Videos/Vellumark"); }
QString picturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Vellumark"); }

// A two-second movie made by ffmpeg's command line, listed in the history
// as a recording.
bool seedRecording(const QString &fileName)
{
    QDir().mkpath(recordingsFolder());
    const QString path = recordingsFolder() + "/" + fileName;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=size=320x240:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt",
                                           "yuv420p", path});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) return false;
    QDir().mkpath(QFileInfo(realprocess::historyFile()).path());
    HistoryStore store;
    store.retentionDays = 0;
    HistoryItem item;
    item.id = QUuid::createUuid();
    item.kind = CaptureKind::recording;
    item.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    item.fileName = fileName;
    item.fileURL = path;
    item.durationSeconds = 2;
    store.items.append(item);
    const auto encoded = HistoryStore::encode(store);
    QFile f(realprocess::historyFile());
    return encoded && f.open(QIODevice::WriteOnly) && f.write(*encoded) == encoded->size();
}

// The same main window built in this process over a copy of the history, at
// the real window's client size: where its widgets lie, and how the error
// bar draws a given sentence.
class MirrorWindow {
public:
    explicit MirrorWindow(QSize clientSize)
        : m_center(std::make_unique<FakeKeyGrabber>())
    {
        AppStateDependencies d = realprocess::coordinatorDependencies(m_dir);
        QFile::copy(realprocess::historyFile(), *d.historyURL);
        d.hotkeyCenter = &m_center;
        d.windowPeek = std::make_shared<FakeSwitcher>();
        d.snapPalette = std::make_shared<FakeSnapPalette>();
        d.watchMemoryPressure = false;
        m_state = std::make_unique<AppState>(std::move(d));
        m_window = std::make_unique<MainWindow>(*m_state, true);
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
        m_window->resize(clientSize);
        m_window->show();
    }

    // Where a visible widget lies in the window, once it is there.
    std::optional<QRect> rectOf(const QString &objectName)
    {
        QWidget *found = nullptr;
        waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            found = m_window->findChild<QWidget *>(objectName);
            return found && found->isVisible();
        });
        if (!found || !found->isVisible()) return std::nullopt;
        return QRect(found->mapTo(m_window.get(), QPoint(0, 0)), found->size());
    }

    // The window's pixels with `sentence` in its History page's error bar.
    QImage withError(const QString &sentence)
    {
        m_state->setLastCaptureError(sentence);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private:
    QTemporaryDir m_dir;
    SystemHotkeyCenter m_center;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MainWindow> m_window;
};

// How many pixels of `rect` differ between the two pictures by more than a
// shade.
int differingPixels(const QImage &a, const QImage &b, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24;
        }
    return count;
}

}  // namespace

TEST(ClipEditorWithoutMedia, OpeningARecordingSaysWhyAndTheProgramGoesOn)
{
    qputenv("VELLUMARK_MODULE_DIR", VELLUMARK_MODULES_WITHOUT_LIBRARIES);
    // What this computer says of the module: the same loader the program uses.
    modules::ModuleFailure why;
    ASSERT_EQ(mediaModule.api(&why), nullptr) << "the media module opened in the folder without its libraries";
    const QString sentence = why.sentenceFor(QStringLiteral("The clip editor"));
    ASSERT_TRUE(sentence.startsWith("The clip editor needs") && sentence.contains("libavcodec")) << sentence.toStdString();

    QDir(picturesFolder()).removeRecursively();
    ASSERT_TRUE(seedRecording(QStringLiteral("Recording.mp4")));
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    const auto main = app.settledMainWindow();
    ASSERT_TRUE(main) << "the main window never became active";

    MirrorWindow mirror(main->clientPixelFrame.size());
    const auto row = mirror.rectOf(QStringLiteral("historyRowOpen"));
    ASSERT_TRUE(row) << "the History page shows no row for the recording";
    input.click(main->clientPixelFrame.topLeft() + row->center());

    // The reason shows on the History page, where the recording was opened.
    const QImage expected = mirror.withError(sentence);
    const auto text = mirror.rectOf(QStringLiteral("historyErrorText"));
    ASSERT_TRUE(text);
    const auto shot = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(main->id).toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage shown;
    EXPECT_TRUE(waitFor([&] {
        shown = shot();
        return shown.size() == expected.size() && differingPixels(shown, expected, *text) < text->width() * text->height() / 50;
    })) << "the History page never showed the sentence: " << sentence.toStdString();
    // The comparison tells sentences apart: another one draws elsewhere.
    const QImage other = mirror.withError(QStringLiteral("Recording needs something else entirely, which is missing."));
    EXPECT_GT(differingPixels(shown, other, *text), text->width() * text->height() / 50);

    // No editor came up for the recording; the same callback that showed the
    // reason would have opened it.
    EXPECT_FALSE(realprocess::Screen().window(app.pid(), QString::fromLatin1(realprocess::kClipEditorTitle)).has_value());

    // The program goes on: a screenshot still lands in the history.
    ASSERT_TRUE(realprocess::waitForFullscreenShortcut()) << "the capture shortcut was never registered";
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "super+shift+7"});
    EXPECT_TRUE(waitFor([] { return realprocess::historyFileNames().size() == 2; }))
        << realprocess::historyFileNames().join(' ').toStdString();
    ::kill(pid_t(app.pid()), SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0);
}
