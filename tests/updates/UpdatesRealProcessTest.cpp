// The real program with update checks configured against a server on
// loopback: "Check for Updates…" in the File menu checks at once, over TLS
// that trusts only the desktop's authorities, and a notice it gives the
// desktop carries sound, list and banner.
#include "LoopbackHttpsServer.h"
#include "UpdateTestSupport.h"

#include "app_desktop/RealProcessDriver.h"
#include "updates/UpdateConfiguration.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

class RecordingNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
    QList<QVariantMap> hints;
public slots:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &, const QStringList &,
                const QVariantMap &h, int)
    {
        summaries << summary;
        hints << h;
        return uint(summaries.size());
    }
};

TEST(UpdatesRealProcess, CheckForUpdatesChecksAtOnceOverVerifiedTlsAndNoticesReachTheDesktop)
{
    ASSERT_TRUE(TestCertificates::make().ok);
    LoopbackHttpsServer server;
    ASSERT_TRUE(server.start());
    server.route("/appcast.xml", {200, "<rss version=\"2.0\"><channel/></rss>"});
    {
        SettingsStore settings;
        TestKeys keys;
        settings.setString(updates::kPublicKeySetting, keys.publicBase64());
        settings.setString(updates::kFeedUrlSetting, server.url("/appcast.xml").toString());
        settings.remove(QStringLiteral("vellumark.stillRunningNoteShown"));
        settings.sync();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    RecordingNotifications service;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));

    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Screen screen;
    const uint32_t main = app.mainWindow()->id;
    ASSERT_TRUE(waitFor([&] { return screen.hasFocus(main); })) << "the main window never got the focus";
    // A negative wait: nothing may check on its own this early.
    EXPECT_FALSE(waitFor([&] { return server.connections() > 0; }, 1500)) << "no check before the user asks or 45 s";

    // File menu from the keyboard: its first item is active, the next one
    // is "Check for Updates…", enabled in a configured build.
    input.chord({XKB_KEY_Alt_L, XKB_KEY_f});
    ASSERT_TRUE(waitFor([&] { return app.popupMenuOpen(); })) << "Alt+F opened no menu";
    input.chord({XKB_KEY_Down});
    input.chord({XKB_KEY_Return});
    EXPECT_TRUE(waitFor([&] { return server.connections() > 0; })) << "Check for Updates… did not check";
    // The program trusts only the desktop's authorities, not the test's:
    // the check fails before any request is made, and says so.
    const auto note = app.waitForWindow(QStringLiteral("Update check failed"));
    ASSERT_TRUE(note) << "the failed check said nothing";
    EXPECT_EQ(server.requests(), 0) << "a request went out over TLS nobody should trust";
    ASSERT_TRUE(app.sheetHasFocus(*note));
    input.chord({XKB_KEY_Return});
    // The main window takes a close only once its sheet is gone.
    ASSERT_TRUE(waitFor([&] { return !app.windowExists(note->id); })) << "Return left the failure note up";

    // Without a tray, closing the window is told through the desktop's notices.
    realprocess::closeThroughWindowManager(main);
    ASSERT_TRUE(waitFor([&] { return !service.summaries.isEmpty(); })) << "no notice reached the service";
    const QVariantMap hints = service.hints.first();
    EXPECT_EQ(hints.value("urgency").toInt(), 1) << "shown as a banner";
    EXPECT_FALSE(hints.value("transient").toBool()) << "kept in the list";
    EXPECT_FALSE(hints.value("suppress-sound").toBool());
    EXPECT_FALSE(hints.value("sound-name").toString().isEmpty()) << "with a sound";
    bus.unregisterService("org.freedesktop.Notifications");
    bus.unregisterObject("/org/freedesktop/Notifications");
}

// Builds downloaded one after another pile up no more: the program's
// housekeeping at start keeps the newest verified build and what a download
// under way is writing, and removes the rest.
TEST(UpdatesRealProcess, HousekeepingKeepsOnlyTheNewestDownloadedBuild)
{
    const QString folder = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/vellumark-tmp/Updates");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Left {
        const char *name;
        int hoursOld;
        bool stays;
    };
    const Left left[] = {
        {"build-1.2.0.bin", 30, false},
        {"build-1.2.0-2.bin", 20, false},
        {"build-1.2.0-4.bin", 1, true},  // the newest
        {"build-1.2.0-3.bin", 10, false},
        {".build-1.3.0.bin.77.unverified", 2, false},  // a download that stopped
        {".build-1.3.0.bin.78.unverified", 0, true},   // one still writing
    };
    for (const Left &l : left) {
        QFile f(QDir(folder).filePath(l.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("build") == 5 && f.flush());
        ASSERT_TRUE(f.setFileTime(now.addSecs(-3600 * l.hoursOld), QFileDevice::FileModificationTime));
    }
    QStringList stays;
    for (const Left &l : left)
        if (l.stays) stays << l.name;
    stays.sort();

    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(waitFor([&] { return filesIn(folder) == stays; }))
        << "left: " << filesIn(folder).join(", ").toStdString();
}

}  // namespace

#include "UpdatesRealProcessTest.moc"
