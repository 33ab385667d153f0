#pragma once
// Drives the real vellumark process on the test desktop as a user would:
// starts it, finds its windows in the X server (RealProcessScreen.h), clicks
// and types through XTest (RealProcessInput.h), and waits for it to end.
// Shared by the desktop tests and the benchmarks.
#include "app/coordinator/AppState.h"
#include "app/shell/MainWindow.h"
#include "app_desktop/RealProcessInput.h"
#include "app_desktop/RealProcessScreen.h"
#include "common/WhatsNewSeen.h"
#include "fakes/CoordinatorFakes.h"
#include "history/HistoryStore.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/XConnection.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace realprocess {

// The program under test: the build's own, or VELLUMARK_BIN from the
// environment, or the one beside the calling program's build folder.
inline QString binary()
{
    if (const QByteArray bin = qgetenv("VELLUMARK_BIN"); !bin.isEmpty()) return QFile::decodeName(bin);
#ifdef VELLUMARK_BIN
    return QStringLiteral(VELLUMARK_BIN);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/vellumark");
#endif
}

// Stores the taskbar preference where the program reads it at start.
inline void storeShowInTaskbar(bool show)
{
    SettingsStore settings;
    settings.setData(QStringLiteral("general.preferences"), show ? "{\"showDockIcon\":true}" : "{\"showDockIcon\":false}");
}

// A coordinator of this test process: its files in `dir`, alerts answered by a double.
inline AppStateDependencies coordinatorDependencies(const QTemporaryDir &dir)
{
    AppStateDependencies d;
    d.defaults = std::make_shared<SettingsStore>(dir.filePath("settings.conf"));
    d.defaults->setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
    d.historyURL = dir.filePath("history.json");
    d.libraryRoot = dir.path();
    d.defaultCapturesDirectory = dir.filePath("Pictures");
    d.temporaryFolder = dir.filePath("tmp");
    d.alerts = std::make_shared<FakeAlerts>();
    return d;
}

// The real main window's twin: the same main window built in this process,
// on the same display with the same style and fonts, laid out at the real
// window's client size without being shown on screen, and handed to `look`.
// `acceptedLegal` false lays out the legal gate in place of the content;
// `history` is a history file the twin lists too.
template <typename Look>
auto lookAtMainWindowTwin(QSize clientSize, bool acceptedLegal, const QString &history, Look look)
{
    QTemporaryDir dir;
    if (!history.isEmpty()) QFile::copy(history, dir.filePath("history.json"));
    SystemHotkeyCenter center(std::make_unique<FakeKeyGrabber>());
    AppStateDependencies d = coordinatorDependencies(dir);
    d.hotkeyCenter = &center;
    d.windowPeek = std::make_shared<FakeSwitcher>();
    d.snapPalette = std::make_shared<FakeSnapPalette>();
    d.watchMemoryPressure = false;
    AppState state(std::move(d));
    MainWindow window(state, acceptedLegal);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(clientSize);
    window.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return look(window);
}

// Where a widget of the main window lies, relative to the window, read off
// its twin.
inline std::optional<QPoint> mainWindowWidgetOffset(QSize clientSize, const QString &objectName, bool acceptedLegal = true)
{
    return lookAtMainWindowTwin(clientSize, acceptedLegal, {}, [&](MainWindow &window) -> std::optional<QPoint> {
        auto *widget = window.findChild<QWidget *>(objectName);
        if (!widget || !widget->isVisible()) return std::nullopt;
        // A check box answers on its box and label only, not across its whole row.
        if (qobject_cast<QCheckBox *>(widget)) return widget->mapTo(&window, QPoint(8, widget->height() / 2));
        return widget->mapTo(&window, widget->rect().center());
    });
}

enum class QuitWay { ctrlQ, sigterm, trayQuit };

inline const char *name(QuitWay way)
{
    switch (way) {
    case QuitWay::ctrlQ: return "Ctrl+Q";
    case QuitWay::sigterm: return "SIGTERM";
    case QuitWay::trayQuit: return "the tray's Quit";
    }
    return "?";
}

inline QString historyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vellumark/history.json");
}

// The entries of the history file on disk.
inline QJsonArray historyItems()
{
    QFile f(historyFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("items").toArray();
}

// The file names listed in the history file on disk.
inline QStringList historyFileNames()
{
    QStringList names;
    for (const QJsonValue &item : historyItems()) names << item.toObject().value("fileName").toString();
    return names;
}

// Writes a file per name into `folder` (a real PNG, or an empty file when
// only its existence matters) and a history file listing them, the last
// name newest.
inline bool seedHistory(const QString &folder, const QStringList &names, bool realImages = true)
{
    // The history written here is the whole story: no capture an earlier run
    // left in the default captures folder may be found missing from it.
    QDir(QDir::homePath() + QStringLiteral("/Pictures/Vellumark")).removeRecursively();
    QDir().mkpath(folder);
    QDir().mkpath(QFileInfo(historyFile()).path());
    HistoryStore store;
    store.retentionDays = 0;
    QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-10 * names.size() - 60);
    for (const QString &fileName : names) {
        if (realImages) {
            QImage image(16, 12, QImage::Format_ARGB32);
            image.fill(Qt::darkCyan);
            if (!image.save(folder + "/" + fileName, "PNG")) return false;
        } else if (QFile touch(folder + "/" + fileName); !touch.open(QIODevice::WriteOnly)) {
            return false;
        }
        HistoryItem item;
        item.id = QUuid::createUuid();
        item.createdAt = when = when.addSecs(10);
        item.fileName = fileName;
        item.fileURL = folder + "/" + fileName;
        item.pixelWidth = 16;
        item.pixelHeight = 12;
        store.items.prepend(item);
    }
    const auto encoded = HistoryStore::encode(store);
    QFile f(historyFile());
    return encoded && f.open(QIODevice::WriteOnly) && f.write(*encoded) == encoded->size();
}

// One run of the program, ended by SIGKILL if it is still there at the end.
class RealVellumark {
public:
    static constexpr auto kMainTitle = "Vellumark";
    static constexpr auto kHistorySheetTitle = "How History works";

    // Whether the start marks the newest release notes read first, or leaves
    // the what's-new record as the test stored it.
    enum class WhatsNew { seen, asStored };

    // `fresh`: the first-run folder question is still to be answered;
    // otherwise it is answered beforehand, as after a first run.
    bool start(bool fresh = false, WhatsNew whatsNew = WhatsNew::seen)
    {
        if (!fresh) {
            SettingsStore settings;
            settings.setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
        }
        if (whatsNew == WhatsNew::seen) testlaunch::markWhatsNewSeen();
        m_process.setProcessChannelMode(m_keepLog ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
        m_process.start(binary(), {QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")});
        if (!m_process.waitForStarted()) return false;
        return (m_main = waitForWindowWhileRunning(m_screen, m_process, QString::fromLatin1(kMainTitle))).has_value();
    }
    qint64 pid() const { return m_process.processId(); }
    // Called before start: the program logs the categories these rules (Qt's
    // QT_LOGGING_RULES) switch on, and every line it writes to its error
    // output is kept (and passed on).
    void keepLog(const QString &rules)
    {
        m_keepLog = true;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        m_process.setProcessEnvironment(env);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readLog(); });
    }
    // Before start: the program's error output (its log) is kept for the
    // test to read, with the program's own logging rules.
    void keepErrorOutput()
    {
        m_keepLog = true;
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readLog(); });
    }
    // The lines kept so far (see keepLog).
    const QStringList &log()
    {
        readLog();
        return m_log;
    }
    // What it has logged so far, as one text, when kept.
    QString errorOutput() { return log().join(QLatin1Char('\n')); }
    const std::optional<WindowInfo> &mainWindow() const { return m_main; }
    // A window of the program with this title, once it is on screen.
    std::optional<WindowInfo> waitForWindow(const QString &title, int timeoutMs = statewait::untilItHolds())
    {
        return m_screen.waitForWindow(pid(), title, timeoutMs);
    }
    // The centre of the program's tray icon, once a tray host shows it.
    std::optional<QPoint> trayIcon()
    {
        std::optional<QPoint> icon;
        waitFor([&] { return (icon = m_screen.trayIconCentre(pid())).has_value(); });
        return icon;
    }
    bool popupMenuOpen() { return m_screen.popupMenuCentre(pid()).has_value(); }

    // A window of the program, taken in by the window manager and settled (see settledWindow).
    std::optional<WindowInfo> settledWindow(const QString &title, Settled settled = Settled::active,
                                            int timeoutMs = statewait::untilItHolds())
    {
        return realprocess::settledWindow(m_screen, pid(), title, settled, timeoutMs);
    }
    // What the test saw of one of the program's windows, for failure messages.
    std::string describe(const QString &title) { return m_screen.describe(pid(), title); }
    std::string describe(const WindowInfo &window) { return m_screen.describe(window); }
    std::optional<WindowInfo> settledWindow(uint32_t id, Settled settled = Settled::active)
    {
        return realprocess::settledWindow(m_screen, id, settled);
    }
    // The main window, settled: the normal window of its title (the capture's
    // quick-access panel bears the same title).
    std::optional<WindowInfo> settledMainWindow(Settled settled = Settled::active)
    {
        return realprocess::settledWindow(
            m_screen, [&] { return m_screen.window(pid(), QString::fromLatin1(kMainTitle), WindowType::normal); },
            settled);
    }

    // Clicks the History page's Help button once, when the main window is
    // settled and active, and returns its sheet once that is on screen.
    std::optional<WindowInfo> openHistoryHelpSheet(Input &input)
    {
        const auto main = settledMainWindow();
        if (!main) return std::nullopt;
        m_main = main;
        const auto offset = mainWindowWidgetOffset(main->clientPixelFrame.size(), QStringLiteral("historyHelpButton"));
        if (!offset) return std::nullopt;
        m_lastClick = main->clientPixelFrame.topLeft() + *offset;
        input.click(m_lastClick);
        return waitForWindow(QString::fromLatin1(kHistorySheetTitle));
    }
    // Where the last click to open a sheet went, for failure messages.
    QPoint lastClick() const { return m_lastClick; }
    bool sheetHasFocus(const WindowInfo &sheet)
    {
        return waitFor([&] { return m_screen.hasFocus(sheet.id); });
    }

    // Opens the tray icon's menu with a right click; false when there is no
    // icon or no menu opened.
    bool openTrayMenu(Input &input)
    {
        std::optional<QPoint> icon;
        if (!waitFor([&] { return (icon = m_screen.trayIconCentre(pid())).has_value(); })) return false;
        input.click(*icon, 3);
        if (!waitFor([&] { return m_screen.popupMenuCentre(pid()).has_value(); })) return false;
        // Off the menu, so that no item is highlighted.
        input.moveTo(m_main ? m_main->clientPixelFrame.bottomLeft() + QPoint(20, -20) : QPoint(20, 20));
        return true;
    }

    // Asks the program to quit; false when the request could not be made.
    // The tray's Quit needs the tray menu open (openTrayMenu): with nothing
    // highlighted, Up selects its last item, "Quit Vellumark".
    bool requestQuit(QuitWay way, Input &input)
    {
        switch (way) {
        case QuitWay::ctrlQ: input.chord({XKB_KEY_Control_L, XKB_KEY_q}); return true;
        case QuitWay::sigterm: return ::kill(pid_t(pid()), SIGTERM) == 0;
        case QuitWay::trayQuit:
            input.chord({XKB_KEY_Up});
            input.chord({XKB_KEY_Return});
            return true;
        }
        return false;
    }
    // The exit code of a normal exit; -1 after a crash (or, for a negative
    // wait given a span, when the process is still running after it).
    int waitForExit(int timeoutMs = statewait::untilItHolds())
    {
        if (!m_process.waitForFinished(timeoutMs)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool windowExists(uint32_t id) { return m_screen.exists(id); }

    ~RealVellumark()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
    Screen m_screen;
    std::optional<WindowInfo> m_main;
    QPoint m_lastClick;
    void readLog()
    {
        m_logPending += m_process.readAllStandardError();
        for (qsizetype end = m_logPending.indexOf('\n'); end >= 0; end = m_logPending.indexOf('\n')) {
            m_log << QString::fromUtf8(m_logPending.left(end));
            m_logPending.remove(0, end + 1);
            std::fprintf(stderr, "%s\n", qUtf8Printable(m_log.last()));
        }
    }
    bool m_keepLog = false;
    QByteArray m_logPending;
    QStringList m_log;
};

// A 440 Hz tone played into the default sink for `seconds`, so that system
// audio has something to record.
inline bool playTone(QProcess &tone, int seconds)
{
    tone.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"),
                                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                          QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("default")});
    return tone.waitForStarted();
}

}  // namespace realprocess
