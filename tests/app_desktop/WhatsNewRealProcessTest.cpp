// The real program's what's-new sheet: the notes of the running version come
// up once, after the legal terms are accepted, and Continue records them read;
// a later launch of the same version shows nothing, and a record of an older
// version brings them back.
#include "app_desktop/RealProcessDriver.h"
#include "settings/LegalDocument.h"
#include "updates/ReleaseNotes.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using realprocess::RealVellumark;
using realprocess::waitFor;

const QString kSheetTitle = QStringLiteral("What’s New in Vellumark");
const QString kLastSeenKey = QLatin1String(updates::kLastSeenVersionKey);

std::optional<QString> storedLastSeen() { return SettingsStore().string(kLastSeenKey); }

void storeLastSeen(const std::optional<QString> &version)
{
    SettingsStore settings;
    settings.setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
    if (version) settings.setString(kLastSeenKey, *version);
    else settings.remove(kLastSeenKey);
    settings.sync();
}

// The version the program says it is, from its own --version.
QString programVersion()
{
    QProcess p;
    p.start(realprocess::binary(), {QStringLiteral("--version")});
    if (!p.waitForFinished(-1)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 1);
}

}  // namespace

TEST(WhatsNewRealProcess, TheRunningVersionsNotesShowOnceAfterTheGateAndAgainAfterAnOlderRecord)
{
    const QString version = programVersion();
    ASSERT_FALSE(version.isEmpty());
    ASSERT_TRUE(updates::ReleaseNotesEntry::entry(version))
        << "the program's version " << version.toStdString() << " has no release notes, so nobody sees them";
    EXPECT_EQ(version, testlaunch::newestNotesVersion()) << "the newest notes are not the program's version";

    const QString older = updates::ReleaseNotesEntry::all().front().version;
    ASSERT_NE(older, version);
    // The tests after this one start with the notes read, whatever happens here.
    struct MarkSeenAtEnd {
        ~MarkSeenAtEnd() { testlaunch::markWhatsNewSeen(); }
    } markSeenAtEnd;

    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::Screen screen;

    // A first launch: the legal gate comes first, and no sheet over it.
    storeLastSeen(std::nullopt);
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(realprocess::binary(), {QStringLiteral("--uitesting")});
        ASSERT_TRUE(process.waitForStarted());
        const qint64 pid = process.processId();
        const QString mainTitle = QString::fromLatin1(RealVellumark::kMainTitle);
        const auto main = realprocess::settledWindow(screen, pid, mainTitle);
        ASSERT_TRUE(main) << "the legal gate never came up with the keyboard: " << screen.describe(pid, mainTitle);
        // A check that nothing happens: no sheet comes over the gate meanwhile.
        EXPECT_FALSE(waitFor([&] { return screen.window(pid, kSheetTitle).has_value(); }, 1500))
            << "the notes came up over the legal gate";

        const auto agree = realprocess::mainWindowWidgetOffset(main->clientPixelFrame.size(), "legalAgreeToggle", false);
        const auto accept = realprocess::mainWindowWidgetOffset(main->clientPixelFrame.size(), "legalAcceptButton", false);
        ASSERT_TRUE(agree && accept);
        // Ticking the box enables Continue at once: the second click, handled
        // after the first, finds it enabled.
        input.click(main->clientPixelFrame.topLeft() + *agree);
        input.click(main->clientPixelFrame.topLeft() + *accept);

        ASSERT_TRUE(waitFor([&] { return screen.window(pid, kSheetTitle).has_value(); }))
            << "no notes after the terms were accepted; the settings say accepted: "
            << legal::isAccepted(SettingsStore());
        EXPECT_EQ(storedLastSeen(), std::nullopt) << "showing the notes is not reading them";
        ASSERT_TRUE(realprocess::settledWindow(screen, pid, kSheetTitle))
            << "the sheet does not have the keyboard: " << screen.describe(pid, kSheetTitle);
        // Return presses Continue.
        input.chord({XKB_KEY_Return});
        EXPECT_TRUE(waitFor([&] { return !screen.window(pid, kSheetTitle).has_value(); })) << "Continue left it open";
        EXPECT_TRUE(waitFor([&] { return storedLastSeen() == version; }))
            << "Continue stored " << storedLastSeen().value_or("nothing").toStdString();

        ::kill(pid_t(pid), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(-1)) << "SIGTERM left the program running";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    }

    // The same version again: nothing to show, nothing written.
    {
        RealVellumark app;
        ASSERT_TRUE(app.start(false, RealVellumark::WhatsNew::asStored));
        // A check that nothing happens: the sheet, which would come with the
        // main window, stays away.
        EXPECT_FALSE(app.waitForWindow(kSheetTitle, 2000)) << "the notes came up a second time";
        EXPECT_EQ(storedLastSeen(), version);
    }

    // Notes read for an older version: this version's come up again, and a run
    // that ends before Continue leaves the record as it was, to show them next time.
    storeLastSeen(older);
    {
        RealVellumark app;
        ASSERT_TRUE(app.start(false, RealVellumark::WhatsNew::asStored));
        EXPECT_TRUE(app.waitForWindow(kSheetTitle)) << "an older record did not bring the notes back";
    }
    EXPECT_EQ(storedLastSeen(), older);
}
