#include "app/shell/Application.h"

#include "app/shell/AppScenes.h"
#include "app/coordinator/AppState.h"
#include "app/shell/AppVersion.h"
#include "app/shell/GeneralPreferences.h"
#include "app/flows/RecordingRecovery.h"
#include "app/shell/SingleInstance.h"
#include "capture/FloatingPanelStacking.h"
#include "platform/OffGuiThread.h"
#include "platform/FileOps.h"
#include "platform/Log.h"

#include <QApplication>
#include <QSet>
#include <QtConcurrent>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <functional>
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

}  // namespace

int runVellumark(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumark"));
    QApplication::setOrganizationName(QStringLiteral("vellumark"));
    QApplication::setDesktopFileName(QStringLiteral("vellumark"));
    QApplication::setQuitOnLastWindowClosed(false);
    installAppVersion();
    QApplication::setWindowIcon(AppScenes::applicationIcon());
    // Questions the app asks stand above its pins and floating panels.
    FloatingPanelStacking::install();

    // Handlers first: a signal that arrives while starting up still quits cleanly.
    installQuitSignals(app);
    SingleInstance instance;
    switch (instance.claim(app.arguments().mid(1))) {
    case SingleInstance::Role::forwarded: return 0;
    case SingleInstance::Role::refused:
        std::fprintf(stderr, "vellumark: the running instance refused the arguments: %s\n", qPrintable(instance.refusal()));
        return 2;
    case SingleInstance::Role::failed:
        qCCritical(lcApp, "Could not claim the single-instance socket: %s", qPrintable(instance.refusal()));
        return 1;
    case SingleInstance::Role::primary: break;
    }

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
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &state, &AppState::handleLaunchArguments);
    // The legal gate or the main content, the tray, and the one quit path.
    AppScenes scenes(state, decideLegalGate(app.arguments(), state.defaults()));
    g_quit = [&scenes] { scenes.quit(); };
    // Command URLs given to the first launch run once the start block has run.
    QStringList urls;
    for (const QString &argument : app.arguments().mid(1))
        if (argument.startsWith(QStringLiteral("vellumark:"), Qt::CaseInsensitive)) urls << argument;
    if (!urls.isEmpty())
        QMetaObject::invokeMethod(&state, [&state, urls] { state.handleLaunchArguments(urls); }, Qt::QueuedConnection);

    const int code = app.exec();
    g_quit = [] { QApplication::quit(); };
    // A save or a move to the Trash still under way ends before the process does.
    offgui::waitForFileWork();
    return code;
}
