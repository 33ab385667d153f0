#include "app/shell/Application.h"

#include "app/shell/AppScenes.h"
#include "app/coordinator/AppState.h"
#include "app/coordinator/AppVersion.h"
#include "app/coordinator/GeneralPreferences.h"
#include "app/flows/RecordingRecovery.h"
#include "app/shell/SingleInstance.h"
#include "capture/FloatingPanelStacking.h"
#include "capture/StillCaptureService.h"
#include "platform/OffGuiThread.h"
#include "recording/camera/CameraSourceChoice.h"
#include "shared/FileOps.h"
#include "platform/Log.h"
#include "windows/WindowSnapAction.h"
#include "windows/WindowURLCommand.h"

#include <QApplication>
#include <QSet>
#include <QtConcurrent>
#include <QSocketNotifier>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <functional>
#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
// The quit path every way of quitting takes: open sheets close, then the
// event loop ends and the coordinator's will-terminate handling runs.
std::function<void()> g_quit = [] { QApplication::quit(); };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop through the normal quit path.
void installQuitSignals(QApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &byte, 1);
        g_quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// Qt's standard options, which QApplication takes out of the arguments itself.
struct QtOption {
    const char *name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"display", true},  {"session", true},            {"style", true},         {"stylesheet", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true},  {"geometry", true},
    {"title", true},    {"icon", true},               {"name", true},          {"visual", true},
    {"reverse", false}, {"widgetcount", false},       {"nograb", false},       {"dograb", false},
    {"sync", false},    {"cmap", false},
};

// Our options that change how a run starts (the legal gate and automated tests).
bool isRunOption(const QString &arg)
{
    return arg == u"--force-legal-gate" || arg == u"--uitesting" || arg == u"--uitesting-accepted-legal" ||
           arg.startsWith(QLatin1String(camerachoice::kTestPatternOption));
}

// Outside text fit for one line of a terminal: no control characters, capped.
QString printable(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (!c.isNonCharacter() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) out += c;
    return out.size() > 80 ? out.left(80) + QStringLiteral("…") : out;
}

bool isCommandURL(const QString &arg, QUrl *url)
{
    *url = QUrl(arg, QUrl::StrictMode);
    return url->isValid() && parseWindowCommandURL(*url).has_value();
}

// The action names a snap URL takes, wrapped for an 80-column terminal.
QString actionNameLines()
{
    QString text;
    QString line = QStringLiteral("   ");
    for (WindowSnapAction action : allWindowSnapActions()) {
        const QString word = QLatin1Char(' ') + rawValue(action);
        if (line.size() + word.size() > 78) {
            text += line + QLatin1Char('\n');
            line = QStringLiteral("   ");
        }
        line += word;
    }
    return text + line + QLatin1Char('\n');
}

}  // namespace

LaunchRequest readLaunchArguments(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == u"--help" || arg == u"-h") return {LaunchRequest::Kind::help, {}};
        if (arg == u"--version") return {LaunchRequest::Kind::version, {}};
        if (isRunOption(arg)) continue;
        if (arg.startsWith(u'-') && arg.size() > 1) {
            // Qt reads its options with one dash or two, and -style=NAME.
            const QString bare = arg.mid(arg.startsWith(u"--") ? 2 : 1);
            const QString name = bare.section(u'=', 0, 0);
            const auto qt = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                         [&](const QtOption &o) { return name == QLatin1String(o.name); });
            if (qt == std::end(kQtOptions) || (!qt->takesValue && bare.contains(u'=')))
                return {LaunchRequest::Kind::usageError, QStringLiteral("unknown option '%1'").arg(printable(arg))};
            if (qt->takesValue && !bare.contains(u'=') && ++i >= arguments.size())
                return {LaunchRequest::Kind::usageError, QStringLiteral("option '%1' needs a value").arg(printable(arg))};
            continue;
        }
        QUrl url;
        if (!isCommandURL(arg, &url))
            return {LaunchRequest::Kind::usageError, QStringLiteral("'%1' is not a vellumark:// command URL").arg(printable(arg))};
    }
    return {};
}

std::optional<QString> refusedCommandURL(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        QUrl url;
        if (!isCommandURL(arg, &url)) continue;
        const auto command = parseWindowCommandURL(url);
        if (command->kind == WindowURLCommand::Kind::unknownAction) return unknownSnapActionNotice(command->name);
    }
    return std::nullopt;
}

std::optional<QString> launchArgumentsRefusal(const QStringList &arguments)
{
    const LaunchRequest request = readLaunchArguments(arguments);
    if (request.kind == LaunchRequest::Kind::usageError) return request.problem;
    return refusedCommandURL(arguments);
}

QString versionText() { return QStringLiteral("vellumark %1\n").arg(QStringLiteral(VELLUMARK_VERSION)); }

QString usageText()
{
    return QStringLiteral(
               "Usage: vellumark [OPTION]... [URL]...\n"
               "Capture the screen, record it and arrange windows on an X11 desktop.\n"
               "\n"
               "Without a URL, Vellumark starts in the system tray with its main window, or\n"
               "brings the window of the copy already running forward. A URL goes to the\n"
               "running copy, which is started for it when none runs.\n"
               "\n"
               "Options:\n"
               "  -h, --help            show this text and exit\n"
               "      --version         show the version and exit\n"
               "      --force-legal-gate  ask again to accept the licence agreement\n"
               "Qt's standard options (-display NAME, -platform NAME, -style NAME, ...) are\n"
               "taken as well.\n"
               "\n"
               "Command URLs (as arguments, or through xdg-open, a link or a key binding):\n"
               "  vellumark://snap/ACTION  move or resize the active window,\n"
               "                           e.g. vellumark://snap/left-half\n"
               "  vellumark://palette      show the snap palette\n"
               "  vellumark://switcher     open the window switcher\n"
               "ACTION is one of these names, in any letter case or with hyphens\n"
               "(leftHalf, lefthalf, left-half):\n") +
           actionNameLines() +
           QStringLiteral(
               "or one of the short forms left, right, top, bottom, max, fullscreen, almost,\n"
               "next, prev, previous, grid, tile, cascade, third, left-third, center-third,\n"
               "right-third.\n"
               "\n"
               "Exit status: 0 when it ran or the running copy took the URLs, 1 when it\n"
               "could not start or the running copy did not answer, 2 for an unknown\n"
               "option or a URL it refuses.\n"
               "\n"
               "Files:\n"
               "  $XDG_CONFIG_HOME/vellumark/vellumark.conf  settings (~/.config when unset)\n"
               "  $XDG_DATA_HOME/Vellumark/history.json      the capture history\n"
               "                                             (~/.local/share when unset)\n"
               "  PICTURES/Vellumark  captures and recordings, unless Settings name other\n"
               "                      folders; PICTURES is `xdg-user-dir PICTURES`\n"
               "  $XDG_CONFIG_HOME/autostart/vellumark.desktop  while it opens at login\n"
               "  $XDG_RUNTIME_DIR/vellumark/  the socket of the running copy\n");
}

int runVellumark(int argc, char **argv)
{
    // --help, --version and mistakes answer at once, without a display.
    QStringList given;
    for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    switch (const LaunchRequest request = readLaunchArguments(given); request.kind) {
    case LaunchRequest::Kind::help: std::fputs(qPrintable(usageText()), stdout); return 0;
    case LaunchRequest::Kind::version: std::fputs(qPrintable(versionText()), stdout); return 0;
    case LaunchRequest::Kind::usageError:
        std::fprintf(stderr, "vellumark: %s (see vellumark --help)\n", qPrintable(request.problem));
        return 2;
    case LaunchRequest::Kind::run: break;
    }

    // Before any worker allocates: every thread's arena is one of a few
    // shared ones from the start, not only once the first capture was made.
    limitFrameMemoryRetention();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumark"));
    QApplication::setOrganizationName(QStringLiteral("vellumark"));
    QApplication::setDesktopFileName(QStringLiteral("com.corvanta.vellumark"));
    QApplication::setQuitOnLastWindowClosed(false);
    installAppVersion();
    QApplication::setWindowIcon(AppScenes::applicationIcon());
    // Questions the app asks stand above its pins and floating panels.
    FloatingPanelStacking::install();

    // Handlers first: a signal that arrives while starting up still quits cleanly.
    installQuitSignals(app);
    SingleInstance instance;
    instance.setArgumentCheck(&launchArgumentsRefusal);
    const QStringList arguments = app.arguments().mid(1);
    // A URL the app refuses still goes to a running copy, which shows the user
    // what it refused and answers "refused"; no copy is started for it.
    const std::optional<QString> refused = refusedCommandURL(arguments);
    switch (instance.claim(arguments, refused ? SingleInstance::Claim::forwardOnly
                                              : SingleInstance::Claim::primaryListeningLater)) {
    case SingleInstance::Role::forwarded: return 0;
    case SingleInstance::Role::refused:
        std::fprintf(stderr, "vellumark: the running instance refused the arguments: %s\n", qPrintable(instance.refusal()));
        return 2;
    case SingleInstance::Role::noAnswer:
        std::fprintf(stderr, "vellumark: %s\n", qPrintable(instance.refusal()));
        return 1;
    case SingleInstance::Role::notRunning:
        std::fprintf(stderr, "vellumark: %s\n", qPrintable(*refused));
        return 2;
    case SingleInstance::Role::failed:
        qCCritical(lcApp, "Could not claim the single-instance socket: %s", qPrintable(instance.refusal()));
        return 1;
    case SingleInstance::Role::primary: break;
    }

    // Automated runs have no camera: a test pattern stands in, by name only.
    if (arguments.contains(QStringLiteral("--uitesting")))
        for (const QString &argument : arguments)
            if (argument.startsWith(QLatin1String(camerachoice::kTestPatternOption)) &&
                !camerachoice::useTestPattern(argument.mid(int(qstrlen(camerachoice::kTestPatternOption)))))
                qCWarning(lcApp, "unknown camera test pattern: %s", qUtf8Printable(argument.left(60)));

    const auto [version, build] = appVersionAndBuild();
    qCInfo(lcApp, "Vellumark %s (%s) starting", qUtf8Printable(version), qUtf8Printable(build));
    const QDateTime started = QDateTime::currentDateTimeUtc();
    AppState state(AppStateDependencies::production());
    // Hidden temporary files a killed run left beside captures and records.
    // Only files older than this run go, so a capture started meanwhile is safe.
    (void)QtConcurrent::run([started, folders = QStringList{state.libraryRoot(), state.screenshotsDirectory(),
                                                             state.recordingsDirectory()}] {
        for (const QString &folder : QSet<QString>(folders.begin(), folders.end()))
            if (const int swept = fileops::sweepTemporaryFiles(folder, started); swept > 0)
                qCInfo(lcApp, "removed %d temporary file(s) left in %s", swept, qPrintable(folder));
    });
    // Recordings a killed or crashed run left unfinished.
    RecordingRecovery recovery(state);
    recovery.start();
    GeneralPreferences::apply(state.showDockIcon());
    // The legal gate or the main content, the tray, and the one quit path.
    AppScenes scenes(state, decideLegalGate(app.arguments(), state.defaults()));
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &scenes, &AppScenes::handleLaunchArguments);
    g_quit = [&scenes] { scenes.quit(); };
    // Command URLs given to the first launch run once the start block has run.
    QStringList urls;
    for (const QString &argument : app.arguments().mid(1))
        if (argument.startsWith(QStringLiteral("vellumark:"), Qt::CaseInsensitive)) urls << argument;
    if (!urls.isEmpty())
        QMetaObject::invokeMethod(&scenes, [&scenes, urls] { scenes.handleLaunchArguments(urls); }, Qt::QueuedConnection);
    // Later launches connect from now on and get their answer at once.
    if (!instance.listen())
        qCWarning(lcApp, "later launches cannot reach this one: %s", qPrintable(instance.refusal()));

    const int code = app.exec();
    g_quit = [] { QApplication::quit(); };
    // A save or a move to the Trash still under way ends before the process does.
    offgui::waitForFileWork();
    return code;
}
