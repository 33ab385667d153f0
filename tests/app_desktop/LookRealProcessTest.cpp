// The real program's look and reach: its light look under a dark desktop
// theme (pixels read off the screen), every window on a 1920 × 1080 monitor
// at 200 %, the keys that close its dialogs, and the formatted legal texts.
#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingRunSetup.h"
#include "app/pages/settings/SettingsWindow.h"
#include "app/shell/MainWindow.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "recording/RecordingConfig.h"
#include "settings/LegalDocument.h"

#include "common/InkProbe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <map>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QPalette>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

const QString kMainTitle = QStringLiteral("Vellumark");

// How this desktop is made dark for Qt programs: the GTK platform theme
// following Adwaita-dark where that plugin is installed, else Qt's own KDE
// theme reading a Breeze Dark colour scheme, as a KDE session hands it over.
QProcessEnvironment darkDesktop()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString gtkPlugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platformthemes/libqgtk3.so";
    if (QFileInfo::exists(gtkPlugin)) {
        env.insert("QT_QPA_PLATFORMTHEME", "gtk3");
        env.insert("GTK_THEME", "Adwaita:dark");
        return env;
    }
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QFile globals(config + "/kdeglobals");
    if (globals.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The font of this process, so that both lay the windows out alike.
        globals.write("[General]\nfont=" + QApplication::font().toString().toUtf8() + "\n\n");
        globals.write("[Colors:Window]\nBackgroundNormal=32,35,38\nForegroundNormal=252,252,252\n\n"
                      "[Colors:View]\nBackgroundNormal=27,30,32\nForegroundNormal=252,252,252\n\n"
                      "[Colors:Button]\nBackgroundNormal=41,44,48\nForegroundNormal=252,252,252\n\n"
                      "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n\n"
                      "[Colors:Tooltip]\nBackgroundNormal=41,44,48\nForegroundNormal=252,252,252\n");
    }
    env.insert("QT_QPA_PLATFORMTHEME", "kde");
    env.insert("KDE_SESSION_VERSION", "5");
    return env;
}

// One run of the program with the arguments and environment a case needs.
class AppRun {
public:
    bool start(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        testlaunch::markWhatsNewSeen();
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.setProcessEnvironment(env);
        m_process.start(realprocess::binary(), arguments);
        return m_process.waitForStarted();
    }
    qint64 pid() const { return m_process.processId(); }
    // The window once the window manager has taken it in, made it active and
    // stopped moving it.
    std::optional<WindowInfo> settledWindow(const QString &title)
    {
        return realprocess::settledWindow(m_screen, pid(), title);
    }
    std::string describe(const QString &title) { return m_screen.describe(pid(), title); }
    bool gone(const QString &title)
    {
        return waitFor([&] { return !m_screen.window(pid(), title).has_value(); });
    }
    ~AppRun()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        ::kill(pid_t(pid()), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
    realprocess::Screen m_screen;
};

// Where widgets of the main window lie, relative to its client area in root
// pixels: the same window laid out in this process at the real one's size in
// device-independent pixels, then scaled by `scale`.
class Layout {
public:
    Layout(bool acceptedLegal, QSize clientPixels, double scale, std::optional<AppSection> section = std::nullopt)
        : m_scale(scale)
    {
        SystemHotkeyCenter *center = new SystemHotkeyCenter(std::make_unique<FakeKeyGrabber>());
        m_center.reset(center);
        AppStateDependencies d = realprocess::coordinatorDependencies(m_dir);
        d.hotkeyCenter = center;
        d.windowPeek = std::make_shared<FakeSwitcher>();
        d.snapPalette = std::make_shared<FakeSnapPalette>();
        d.watchMemoryPressure = false;
        m_state = std::make_unique<AppState>(std::move(d));
        if (section) m_state->setSection(*section);
        m_window = std::make_unique<MainWindow>(*m_state, acceptedLegal);
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
        m_window->resize((QSizeF(clientPixels) / scale).toSize());
        m_window->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    MainWindow &window() { return *m_window; }
    AppState &state() { return *m_state; }
    // A widget's rectangle in client pixels.
    QRect rectOf(QWidget *w, QRect inside = {}) const
    {
        const QRect local = inside.isValid() ? inside : w->rect();
        const QRectF r(w->mapTo(m_window.get(), local.topLeft()), local.size());
        return QRectF(r.topLeft() * m_scale, r.size() * m_scale).toAlignedRect();
    }

private:
    QTemporaryDir m_dir;
    double m_scale;
    std::unique_ptr<SystemHotkeyCenter> m_center;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MainWindow> m_window;
};

// The agree box's label, right of its box: as wide as its text, since only
// the box and the text take clicks.
QRect agreeLabel(QCheckBox *agree)
{
    QStyleOptionButton option;
    option.initFrom(agree);
    option.text = agree->text();
    QRect r = agree->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, agree);
    r.setWidth(std::min(r.width(), agree->fontMetrics().horizontalAdvance(agree->text())));
    return r;
}

QImage onScreen(QRect rootPixels)
{
    X11ScreenGrabber grabber;
    const auto image = grabber.grabRoot(rootPixels);
    return image ? *image : QImage();
}

// The whole screen, to tell later what a window newly painted over it.
QImage wholeScreen() { return onScreen(QGuiApplication::primaryScreen()->virtualGeometry()); }

// `what` at `rootPixels` shows dark text on a light ground, once painted.
// A window that has not painted yet still shows what lay under it: with
// `before` (the whole screen before the window or page came up) the area
// must first differ from it.
void expectDarkOnLight(QRect rootPixels, const char *what, const QImage &before = {})
{
    const QImage under = before.isNull() ? QImage() : before.copy(rootPixels);
    QImage now;
    Ink ink;
    waitFor([&] {
        now = onScreen(rootPixels);
        ink = inkOf(now);
        return (under.isNull() || now != under) && ink.ground >= 0.8 && ink.darkest <= 0.35;
    });
    EXPECT_TRUE(under.isNull() || now != under) << what << ": nothing was painted at " << rootPixels.x() << ","
                                                << rootPixels.y();
    EXPECT_GE(ink.ground, 0.8) << what << ": the ground is not light at " << rootPixels.x() << "," << rootPixels.y();
    EXPECT_LE(ink.darkest, 0.35) << what << ": no dark text at " << rootPixels.x() << "," << rootPixels.y();
}

// With VELLUMARK_SCREENSHOT_DIR set, the window as it is on screen is kept
// there under `name` (docs/screenshots/ is made this way), once two grabs
// a moment apart agree: its painting is done.
void keepScreenshot(const WindowInfo &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("VELLUMARK_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QImage last;
    waitFor([&] {
        const QImage now = onScreen(window.pixelFrame);
        const bool still = !now.isNull() && now == last;
        last = now;
        // A check that nothing changes: the picture stays the same a moment later.
        if (!still) QThread::msleep(100);  // a negative wait: the picture stays put
        return still;
    });
    last.save(dir + "/" + name, "PNG");
}

bool insideOneMonitor(QRect pixelFrame)
{
    X11Displays displays;
    for (const DisplayInfo &d : displays.displays())
        if (d.pixelFrame.contains(pixelFrame)) return true;
    return false;
}

QString frameText(QRect r) { return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

void forgetFirstRun()
{
    SettingsStore settings;
    settings.remove(QStringLiteral("vellumark.didConfirmSaveLocation"));
    settings.remove(QStringLiteral("vellumark.saveLocations"));
    settings.remove(QStringLiteral("vellumark.saveLocationBookmarks"));
}

// Ticks the gate's agree box and presses Continue, each found through the
// layout; true once the acceptance is recorded.
bool acceptGate(realprocess::Input &input, const WindowInfo &main, double scale)
{
    Layout layout(false, main.clientPixelFrame.size(), scale);
    auto *agree = layout.window().findChild<QCheckBox *>("legalAgreeToggle");
    auto *cont = layout.window().findChild<QPushButton *>("legalAcceptButton");
    if (!agree || !cont) return false;
    const QPoint origin = main.clientPixelFrame.topLeft();
    const QRect continueRect = layout.rectOf(cont).translated(origin);
    if (!insideOneMonitor(continueRect)) {
        ADD_FAILURE() << "Continue lies off screen at " << frameText(continueRect).toStdString();
        return false;
    }
    // The box enables Continue as it is ticked: the second click, handled
    // after the first, finds it enabled.
    input.click(origin + layout.rectOf(agree, agreeLabel(agree)).center());
    input.click(continueRect.center());
    return waitFor([] { return legal::isAccepted(SettingsStore()); });
}

// A tray host on the test desktop for the length of a case: the settings
// window is opened from the tray menu.
struct TrayHost {
    QProcess process;
    realprocess::Screen screen;
    bool start()
    {
        process.start("wmdocker", {});
        return process.waitForStarted() && waitFor([&] { return screen.trayHostRunning(); });
    }
    ~TrayHost()
    {
        process.terminate();
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished();
    }
};

// Opens the settings window with the tray menu's "Settings…", its
// next-to-last item: one right click on the tray icon, then the keys.
std::optional<WindowInfo> openSettingsWindow(AppRun &app, realprocess::Input &input)
{
    realprocess::Screen screen;
    std::optional<QPoint> icon;
    if (!waitFor([&] { return (icon = screen.trayIconCentre(app.pid())).has_value(); })) {
        ADD_FAILURE() << "the program shows no tray icon";
        return std::nullopt;
    }
    input.click(*icon, 3);
    if (!waitFor([&] { return screen.popupMenuCentre(app.pid()).has_value(); })) {
        ADD_FAILURE() << "a right click on the tray icon at " << icon->x() << "," << icon->y() << " opened no menu";
        return std::nullopt;
    }
    input.chord({XKB_KEY_Up});
    input.chord({XKB_KEY_Up});
    input.chord({XKB_KEY_Return});
    const QString title = QStringLiteral("Vellumark Settings");
    const auto settings = app.settledWindow(title);
    if (!settings) ADD_FAILURE() << "the tray menu's Settings… opened no settings window: " << app.describe(title);
    return settings;
}

QLabel *labelWithText(QWidget *root, const QString &text)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text() == text) return l;
    return nullptr;
}

}  // namespace

// The control: under this desktop's dark theme a Qt program left alone gets
// light text on dark ground. Run by DarkThemeKeepsDarkTextOnLight in a child.
TEST(LookRealProcess, DISABLED_PaletteUnderTheDarkDesktop)
{
    const QPalette p = QApplication::palette();
    std::printf("window-text-lightness=%.2f window-lightness=%.2f\n", p.color(QPalette::WindowText).lightnessF(),
                p.color(QPalette::Window).lightnessF());
}

TEST(LookRealProcess, DarkThemeKeepsDarkTextOnLight)
{
    const QProcessEnvironment dark = darkDesktop();
    {
        QProcess probe;
        probe.setProcessEnvironment(dark);
        probe.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=LookRealProcess.DISABLED_PaletteUnderTheDarkDesktop"});
        ASSERT_TRUE(probe.waitForFinished(-1));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        ASSERT_TRUE(out.contains("window-text-lightness=0.9") || out.contains("window-text-lightness=1.00") ||
                    out.contains("window-text-lightness=0.8"))
            << "the dark desktop did not reach Qt programs:\n" << out.toStdString();
    }

    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    TrayHost tray;
    ASSERT_TRUE(tray.start());
    SettingsStore().setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
    AppRun app;
    ASSERT_TRUE(app.start({"--uitesting"}, dark));  // the legal gate is up
    auto main = app.settledWindow(kMainTitle);
    ASSERT_TRUE(main) << app.describe(kMainTitle);
    const QPoint origin = main->clientPixelFrame.topLeft();
    {
        Layout layout(false, main->clientPixelFrame.size(), 1.0);
        auto *agree = layout.window().findChild<QCheckBox *>("legalAgreeToggle");
        ASSERT_TRUE(agree);
        expectDarkOnLight(layout.rectOf(agree, agreeLabel(agree)).translated(origin), "the gate's agree box label");
        expectDarkOnLight(layout.rectOf(layout.window().menuBar()).translated(origin), "the menu bar");
        keepScreenshot(*main, "legal-gate-dark-theme.png");

        // The documents read as formatted text: what the user copies from
        // the gate carries no Markdown marks.
        auto *text = layout.window().findChild<QWidget *>("legalDocumentText");
        ASSERT_TRUE(text);
        QApplication::clipboard()->clear();
        input.click(origin + layout.rectOf(text).center());
        input.chord({XKB_KEY_Control_L, XKB_KEY_a});
        input.chord({XKB_KEY_Control_L, XKB_KEY_c});
        QString copied;
        ASSERT_TRUE(waitFor([&] { return !(copied = QApplication::clipboard()->text()).isEmpty(); }))
            << "Ctrl+A, Ctrl+C in the document copied nothing";
        EXPECT_TRUE(copied.startsWith(legal::title(LegalDocument::disclaimer))) << copied.toStdString();
        EXPECT_FALSE(copied.contains(QStringLiteral("# "))) << copied.toStdString();
        EXPECT_FALSE(copied.contains(QStringLiteral("**"))) << copied.toStdString();
    }
    ASSERT_TRUE(acceptGate(input, *main, 1.0));

    // The Settings page: its form's row labels and group titles.
    main = app.settledWindow(kMainTitle);
    ASSERT_TRUE(main) << app.describe(kMainTitle);
    Layout content(true, main->clientPixelFrame.size(), 1.0, AppSection::settings);
    auto *nav = content.window().findChild<QWidget *>("nav-settings");
    ASSERT_TRUE(nav);
    const QImage historyPage = wholeScreen();
    input.click(main->clientPixelFrame.topLeft() + content.rectOf(nav).center());
    QLabel *textSize = labelWithText(&content.window(), QStringLiteral("Text size"));
    ASSERT_TRUE(textSize && textSize->isVisible());
    expectDarkOnLight(content.rectOf(textSize).translated(main->clientPixelFrame.topLeft()),
                      "the Settings page's \"Text size\" label", historyPage);
    keepScreenshot(*main, "settings-page-dark-theme.png");

    // The settings window.
    const QImage beforeSettings = wholeScreen();
    const auto settings = openSettingsWindow(app, input);
    ASSERT_TRUE(settings);
    SettingsWindow same(content.state());
    same.setAttribute(Qt::WA_DontShowOnScreen);
    same.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLabel *row = labelWithText(&same, QStringLiteral("Text size"));
    ASSERT_TRUE(row);
    expectDarkOnLight(QRect(row->mapTo(&same, QPoint()), row->size()).translated(settings->clientPixelFrame.topLeft()),
                      "the settings window's \"Text size\" label", beforeSettings);
    keepScreenshot(*settings, "settings-window-dark-theme.png");
}

// At 200 % on the 1920 × 1080 monitor: the gate, its Continue, the save-folder
// question and the settings window all fit; Escape answers the question and
// Escape and Ctrl+W close the settings window.
TEST(LookRealProcess, At200PercentEveryWindowFitsAndItsKeysWork)
{
    forgetFirstRun();
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    struct Forget {
        ~Forget() { forgetFirstRun(); }
    } forget;
    TrayHost tray;
    ASSERT_TRUE(tray.start());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "2");
    AppRun app;
    ASSERT_TRUE(app.start({"--uitesting"}, env));
    auto main = app.settledWindow(kMainTitle);
    ASSERT_TRUE(main) << app.describe(kMainTitle);
    EXPECT_TRUE(insideOneMonitor(main->pixelFrame)) << "the gate's window at " << frameText(main->pixelFrame).toStdString();
    keepScreenshot(*main, "legal-gate-200-percent.png");
    ASSERT_TRUE(acceptGate(input, *main, 2.0)) << "Continue could not be pressed";

    // The first-run question, on screen; Escape takes the default folder.
    const QString question = QStringLiteral("Where should Vellumark save captures?");
    const auto sheet = app.settledWindow(question);
    ASSERT_TRUE(sheet) << "the first-run question never came up with the keyboard: " << app.describe(question);
    EXPECT_TRUE(insideOneMonitor(sheet->pixelFrame)) << frameText(sheet->pixelFrame).toStdString();
    input.chord({XKB_KEY_Escape});
    ASSERT_TRUE(app.gone(sheet->title)) << "Escape left the question up";
    EXPECT_TRUE(waitFor([] { return SettingsStore().boolValue(QStringLiteral("vellumark.didConfirmSaveLocation")); }))
        << "Escape did not record the default folder";
    main = app.settledWindow(kMainTitle);
    ASSERT_TRUE(main) << app.describe(kMainTitle);
    EXPECT_TRUE(insideOneMonitor(main->pixelFrame)) << "the main window at " << frameText(main->pixelFrame).toStdString();

    // The settings window from the tray menu (its next-to-last item), closed
    // by Escape, then by Ctrl+W.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Ctrl+W");
        const auto settings = openSettingsWindow(app, input);
        ASSERT_TRUE(settings);
        EXPECT_TRUE(insideOneMonitor(settings->pixelFrame)) << frameText(settings->pixelFrame).toStdString();
        keepScreenshot(*settings, "settings-window-200-percent.png");
        if (escape) input.chord({XKB_KEY_Escape});
        else input.chord({XKB_KEY_Control_L, XKB_KEY_w});
        EXPECT_TRUE(app.gone(settings->title)) << "the settings window stayed open";
    }
}

// Enter starts the recording of the display the picker has selected.
TEST(LookRealProcess, EnterAcceptsTheDisplayPickersChoice)
{
    realprocess::freshRecordings();
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(realprocess::waitForRecordShortcut()) << "the recording shortcut was never registered";
    realprocess::pressRecordShortcut();
    ASSERT_TRUE(realprocess::waitForKeyboardGrab()) << "the display picker never took the keyboard";
    input.chord({XKB_KEY_Return});
    // Encoded pictures in the file: the recording runs.
    const auto recording = [] {
        const QStringList movies = realprocess::recordings();
        return movies.size() == 1 && QFileInfo(realprocess::picturesFolder() + "/" + movies[0]).size() > 4096;
    };
    ASSERT_TRUE(waitFor(recording)) << "Enter started no recording: "
                                    << realprocess::recordings().join(' ').toStdString();
    realprocess::pressRecordShortcut();
    EXPECT_TRUE(waitFor([] { return realprocess::historyItems().size() == 1; })) << "the recording never ended";
}
