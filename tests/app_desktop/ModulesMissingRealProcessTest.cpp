// The real program on a computer without FFmpeg's or Tesseract's libraries:
// its media and OCR modules can't be opened. A new user's first start, a
// recording already in the history, a screenshot with the hot key opened in
// the image editor, text recognition asked for there, a terminal snapped by a
// command URL: every feature without its library says why where the user is,
// the others work, and the program never aborts.
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/ScreenText.h"
#include "app_desktop/XTermWindow.h"
#include "history/HistoryStore.h"
#include "imageeditor/ImageEditorHost.h"
#include "imageeditor/ImageEditorSheetHost.h"
#include "platform/Platform.h"
#include "platform/x11/X11FrameExtents.h"
#include "platform/x11/X11ScreenAreas.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/WindowSnapPreferences.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

using realprocess::oneLine;
using realprocess::textOnScreen;
using realprocess::waitFor;

const QString kQuestionTitle = QStringLiteral("Where should Vellumark save captures?");
const QString kNotesTitle = QStringLiteral("What’s New in Vellumark");
const QString kThumbnailsWhy =
    QStringLiteral("A recording’s thumbnail needs FFmpeg's libraries (libavcodec999…), which are not installed.");
const QString kRecognitionWhy =
    QStringLiteral("Text recognition needs Tesseract's libraries (libtesseract999…), which are not installed.");
const QColor kMovieColour(Qt::red);
const QColor kShotColour(Qt::darkCyan);

QString picturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Vellumark"); }

// A history of one recording (a red movie) and one screenshot (dark cyan),
// as an earlier run left it.
bool seedRecordingAndScreenshot()
{
    QDir(picturesFolder()).removeRecursively();
    QDir().mkpath(picturesFolder());
    QDir().mkpath(QFileInfo(realprocess::historyFile()).path());
    const QString movie = picturesFolder() + QStringLiteral("/Recording-seeded.mp4");
    if (QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                     "color=c=red:s=320x180:d=1", "-pix_fmt", "yuv420p", "-c:v",
                                                     "libx264", movie}) != 0)
        return false;
    QImage shot(160, 90, QImage::Format_RGB32);
    shot.fill(kShotColour);
    if (!shot.save(picturesFolder() + QStringLiteral("/Seeded-shot.png"))) return false;
    HistoryStore store;
    store.retentionDays = 0;
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-120);
    const auto add = [&](CaptureKind kind, const QString &name, int w, int h, int seconds) {
        HistoryItem item;
        item.id = QUuid::createUuid();
        item.kind = kind;
        item.createdAt = when.addSecs(seconds);
        item.fileName = name;
        item.fileURL = picturesFolder() + QLatin1Char('/') + name;
        item.pixelWidth = w;
        item.pixelHeight = h;
        if (kind == CaptureKind::recording) item.durationSeconds = 1.0;
        store.items.prepend(item);
    };
    add(CaptureKind::recording, QStringLiteral("Recording-seeded.mp4"), 320, 180, 0);
    add(CaptureKind::screenshot, QStringLiteral("Seeded-shot.png"), 160, 90, 10);
    const auto encoded = HistoryStore::encode(store);
    QFile f(realprocess::historyFile());
    return encoded && f.open(QIODevice::WriteOnly) && f.write(*encoded) == encoded->size();
}

// How many sampled pixels of the area are near the colour.
int pixelsOf(const QRect &area, const QColor &colour)
{
    X11ScreenGrabber grabber;
    const auto image = grabber.grabRoot(area);
    if (!image) return 0;
    int found = 0;
    for (int y = 0; y < image->height(); y += 2)
        for (int x = 0; x < image->width(); x += 2) {
            const QColor c = image->pixelColor(x, y);
            found += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                         std::abs(c.blue() - colour.blue()) < 24;
        }
    return found;
}

// Whether an arrow of the editor's red ends at the point: the pixels
// around it are mostly that red.
bool arrowHeadAt(QPoint point)
{
    const auto image = X11ScreenGrabber().grabRoot(QRect(point - QPoint(4, 4), QSize(9, 9)));
    if (!image) return false;
    int red = 0;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) {
            const QColor c = image->pixelColor(x, y);
            red += c.red() > 170 && c.green() < 120 && c.blue() < 120;
        }
    return red > 10;
}

// The application around an editor that is only laid out, never used.
class IdleEditorHost : public ImageEditorHost {
public:
    std::optional<HistoryItem> historyItemFor(const QString &) const override { return std::nullopt; }
    void addHistoryItem(const HistoryItem &) override {}
    void pinImage(const QImage &, double) override {}
    bool printImage(const QImage &, const QString &) override { return false; }
    void closeEditor() override {}
};

// Where the editor's widgets lie: the same sheet built in this process for
// the same picture at the real sheet's client size.
struct EditorLayout {
    QRect canvas, status;
    QPoint ocrButton;
};
std::optional<EditorLayout> editorLayout(const QString &picture, QSize clientSize)
{
    auto session = ImageEditorSession::open(picture);
    if (!session) return std::nullopt;
    IdleEditorHost host;
    ImageEditorSheetHost sheet(*session, &host);
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.resize(clientSize);
    auto *status = sheet.findChild<QLabel *>(QStringLiteral("imageEditorStatusLine"));
    if (status) status->setText(QStringLiteral("Some status"));  // as high as when it says something
    sheet.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *canvas = sheet.findChild<QWidget *>(QStringLiteral("imageEditorCanvas"));
    auto *ocr = sheet.findChild<QWidget *>(QStringLiteral("editorOCR"));
    if (!canvas || !ocr || !status) return std::nullopt;
    const auto in = [&](QWidget *w) { return QRect(w->mapTo(&sheet, QPoint(0, 0)), w->size()); };
    return EditorLayout{in(canvas), in(status), in(ocr).center()};
}

// The program as a new user starts it, with its settings in a folder of its
// own that starts empty, its modules where their libraries are missing, and
// what it writes to its log kept.
class ProgramWithoutLibraries {
public:
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString configHome = env.value("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
        QFile::copy(configHome + "/user-dirs.dirs", m_config.filePath("user-dirs.dirs"));
        env.insert("XDG_CONFIG_HOME", m_config.path());
        env.insert("VELLUMARK_MODULE_DIR", QStringLiteral(VELLUMARK_TEST_MODULES_WITHOUT_LIBRARIES));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { read(); });
        m_process.start(realprocess::binary(), {QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")});
        return m_process.waitForStarted();
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Whether a line of the log ends in this sentence (after its category).
    bool logged(const QString &sentence) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString &line) { return line.endsWith(sentence); });
    }
    QString log() const { return m_lines.join('\n'); }
    // SIGTERM; the exit code of a normal exit, -1 after a crash or an abort.
    int quit()
    {
        ::kill(pid_t(pid()), SIGTERM);
        if (!m_process.waitForFinished(-1)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    ~ProgramWithoutLibraries()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    void read()
    {
        m_pending += m_process.readAllStandardError();
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            std::fprintf(stderr, "%s\n", qUtf8Printable(line));
            m_lines << line;
        }
    }
    QTemporaryDir m_config;
    QProcess m_process;
    QByteArray m_pending;
    QStringList m_lines;
};

using XTerm = XTermWindow;

// The right half of the primary monitor's usable area, in root pixels.
QRect rightHalfOfPrimary()
{
    for (const ScreenArea &area : X11ScreenAreas().screens()) {
        if (!area.isPrimary) continue;
        const auto half = targetFrame(WindowSnapAction::rightHalf, usableVisibleFrame(area.frame, area.visibleFrame),
                                      QRectF(), WindowSnapPreferences::defaultPreferences().gap);
        if (half) return CoordinateSpace::fromDisplays(platform::displays()->displays()).toPixels(*half).toRect();
    }
    return {};
}

}  // namespace

TEST(ModulesMissing, EveryRoadWorksOrSaysWhyAndTheProgramNeverAborts)
{
    ASSERT_TRUE(seedRecordingAndScreenshot());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::Screen screen;
    ProgramWithoutLibraries app;
    ASSERT_TRUE(app.start());

    // A new user: the save-folder question, then this version's notes.
    const auto question = realprocess::settledWindow(screen, app.pid(), kQuestionTitle);
    ASSERT_TRUE(question) << screen.describe(app.pid(), kQuestionTitle);
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return !screen.exists(question->id); })) << "Enter left the question up";
    const auto notes = realprocess::settledWindow(screen, app.pid(), kNotesTitle);
    ASSERT_TRUE(notes) << screen.describe(app.pid(), kNotesTitle);
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return !screen.exists(notes->id); })) << "Enter left the notes up";

    // The History page: the screenshot's thumbnail shows, the recording's
    // stays the placeholder once its making has failed, and the log says why.
    const auto main = screen.window(app.pid(), QStringLiteral("Vellumark"), WindowType::normal);
    ASSERT_TRUE(main);
    EXPECT_TRUE(waitFor([&] { return pixelsOf(main->clientPixelFrame, kShotColour) > 50; }))
        << "the History page never showed the screenshot's thumbnail";
    ASSERT_TRUE(waitFor([&] { return app.logged(kThumbnailsWhy); })) << app.log().toStdString();
    EXPECT_EQ(pixelsOf(main->clientPixelFrame, kMovieColour), 0) << "a picture of the movie is shown";

    // A still capture with the hot key: a picture that decodes.
    ASSERT_TRUE(realprocess::waitForFullscreenShortcut()) << "the capture shortcut was never taken";
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "--clearmodifiers", "super+shift+7"}), 0);
    QString capture;
    ASSERT_TRUE(waitFor([&] {
        for (const QString &name : QDir(picturesFolder()).entryList({"Vellumark-*.png"}, QDir::Files))
            if (!QImage(picturesFolder() + QLatin1Char('/') + name).isNull()) capture = name;
        return !capture.isEmpty();
    })) << "the shortcut saved no picture";

    // "e" on the quick-access panel opens it in the image editor.
    const auto panel = realprocess::settledWindow(screen, [&] {
        return screen.window(app.pid(), QStringLiteral("Vellumark"), WindowType::utility);
    });
    ASSERT_TRUE(panel) << "the quick-access panel never took the keyboard";
    input.chord({XKB_KEY_e});
    const auto sheet = realprocess::settledWindow(screen, app.pid(), capture);
    ASSERT_TRUE(sheet) << "no editor for " << capture.toStdString() << ": " << screen.describe(app.pid(), capture);
    const auto layout = editorLayout(picturesFolder() + QLatin1Char('/') + capture, sheet->clientPixelFrame.size());
    ASSERT_TRUE(layout);
    const QPoint origin = sheet->clientPixelFrame.topLeft();

    // An edit, not saved: an arrow across the middle of the picture, whose
    // head ends where the pointer is let go.
    const QRect canvas = layout->canvas.translated(origin);
    const QPoint head = canvas.center() + QPoint(80, 40);
    ASSERT_FALSE(arrowHeadAt(head)) << "the picture is red there already";
    input.drag(canvas.center() - QPoint(80, 40), head);
    ASSERT_TRUE(waitFor([&] { return arrowHeadAt(head); })) << "the drag drew no arrow";

    // Text recognition of the whole image: the status line says why it can't.
    input.click(origin + layout->ocrButton);
    ASSERT_TRUE(waitFor([&] { return screen.popupMenuCentre(app.pid()).has_value(); })) << "the OCR menu never opened";
    input.chord({XKB_KEY_Down});
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return app.logged(kRecognitionWhy); })) << app.log().toStdString();
    const QRect status = layout->status.translated(origin);
    QString shown;
    EXPECT_TRUE(waitFor([&] {
        shown = oneLine(textOnScreen(status));
        return shown.contains(QStringLiteral("Text recognition needs")) && shown.contains(QStringLiteral("not installed"));
    })) << "the status line reads: " << shown.toStdString();
    // The edit is still there, and so is the editor.
    EXPECT_TRUE(arrowHeadAt(head)) << "the arrow is gone";
    EXPECT_TRUE(screen.exists(sheet->id));

    // A snap by command URL moves the active terminal to the right half.
    XTerm term(QStringLiteral("vm-snapped-without-libraries"));
    ASSERT_NE(term.window(), 0u) << "xterm never showed a managed window: " << term.why();
    X11WindowList wm;
    QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(term.window())});
    ASSERT_TRUE(waitFor([&] { return wm.activeWindow() == term.window(); })) << "the xterm never became active";
    QProcess second;
    second.start(realprocess::binary(), {QStringLiteral("vellumark://snap/right-half")});
    ASSERT_TRUE(second.waitForFinished(-1));
    EXPECT_EQ(second.exitCode(), 0) << "the running program did not take the request";
    const QRect want = rightHalfOfPrimary();
    ASSERT_TRUE(want.isValid());
    QRect seen;
    EXPECT_TRUE(waitFor([&] {
        const auto f = term.frame();
        seen = f ? f->visible() : QRect();
        return std::abs(seen.x() - want.x()) <= 1 && std::abs(seen.y() - want.y()) <= 1;
    })) << "the xterm is at " << seen.x() << "," << seen.y() << ", not " << want.x() << "," << want.y();

    // Still running after all of it, and it quits as usual.
    EXPECT_TRUE(app.running()) << "the program ended";
    EXPECT_EQ(app.quit(), 0);
}
