/*
 * Checks how stored preferences are read back, along with the helpers around them: fonts, section
 * names, permission buttons, the autostart entry and window hiding. The storage tests write raw
 * bytes into a SettingsStore on a temporary file and load them again, so they cover damaged input
 * as well as what save writes. The autostart test runs on AppFixture because it drives an AppState
 * and looks at files below its config folder. The visibility test depends on order, since restore
 * works on the list that hide left behind.
 */
#include "AppFixture.h"

#include "app/coordinator/AppSection.h"
#include "app/coordinator/GeneralPreferences.h"
#include "app/coordinator/LaunchAtLogin.h"
#include "app/flows/MainWindowVisibility.h"
#include "app/hosts/MessageBoxPermissionPresenter.h"
#include "app/look/ThemePalette.h"
#include "app/look/ThemeSettings.h"
#include "app/look/ThemeTextRole.h"

#include <QFile>
#include <QFileInfo>

TEST(ThemeSettings, StoredValuesAreClampedAndBadOnesGiveDefaults)
{
    QTemporaryDir tmp;
    SettingsStore store(tmp.filePath("s.conf"));
    EXPECT_EQ(ThemeSettings::load(store), (ThemeSettings{1.0, 1.0}));
    struct Case {
        QByteArray stored;
        ThemeSettings expected;
    };
    // A number beyond its range is pulled to the nearest limit, so a textScale of 2 becomes 1.3
    // and a density of 0.5 becomes 0.8. A value of the wrong type spoils the whole object: beside
    // "big", the valid density of 1.1 is dropped too and both fall back to 1.0.
    const std::vector<Case> cases = {
        {R"({"textScale":2})", {1.3, 1.0}},
        {R"({"density":0.5})", {1.0, 0.8}},
        {R"({"textScale":"big","density":1.1})", {1.0, 1.0}},
        {"not json", {1.0, 1.0}},
        {R"({"textScale":0.9,"density":1.2})", {0.9, 1.2}},
    };
    for (const Case &c : cases) {
        store.setData(ThemeSettings::storageKey, c.stored);
        EXPECT_EQ(ThemeSettings::load(store), c.expected) << c.stored.constData();
    }
    ThemeSettings::save({0.5, 3}, store);
    EXPECT_EQ(ThemeSettings::fromJson(*store.data(ThemeSettings::storageKey)), (ThemeSettings{0.85, 1.25}));
}

TEST(ThemeTextRole, FontsScaleButTrackingDoesNot)
{
    // A page title is 30 points at scale 1, hence 39 at 1.3. Its tracking stays at -0.6; scaled
    // along with the size it would be -0.78, far outside the tolerance.
    const QFont title = themeFont(ThemeTextRole::pageTitle, 1.3);
    EXPECT_DOUBLE_EQ(title.pointSizeF(), 39.0);
    EXPECT_EQ(title.weight(), QFont::Bold);
    EXPECT_NEAR(title.letterSpacing(), -0.6, 1.0 / 64);  // Qt keeps spacing in 1/64 steps
    const QFont foot = themeFont(ThemeTextRole::footnote, 0.85);
    EXPECT_NEAR(foot.pointSizeF(), 10.2, 1e-9);
    EXPECT_NEAR(foot.letterSpacing(), 0.1, 1.0 / 64);
    EXPECT_TRUE(themeTextStyle(ThemeTextRole::mono).monospaced);
    EXPECT_NEAR(ThemePalette::hairline().alphaF(), 0.12, 1e-3);
}

TEST(AppSection, RawValuesTitlesAndIdentifiers)
{
    EXPECT_EQ(title(AppSection::windows), QStringLiteral("Windows"));
    EXPECT_EQ(sidebarIdentifier(AppSection::settings), QStringLiteral("nav-settings"));
    EXPECT_EQ(appSectionFromRaw("capture"), AppSection::capture);
    EXPECT_FALSE(appSectionFromRaw("Capture"));
}

TEST(GeneralPreferences, ShowDockIconDecoding)
{
    QTemporaryDir tmp;
    SettingsStore store(tmp.filePath("s.conf"));
    EXPECT_TRUE(GeneralPreferences::load(store));
    // A missing key, a number in place of a boolean and broken JSON each count as unset, which
    // means true.
    for (const QByteArray &bad : {QByteArray("{}"), QByteArray(R"({"showDockIcon":1})"), QByteArray("[")}) {
        store.setData(GeneralPreferences::storageKey, bad);
        EXPECT_TRUE(GeneralPreferences::load(store)) << bad.constData();
    }
    GeneralPreferences::save(false, store);
    EXPECT_FALSE(GeneralPreferences::load(store));
}

TEST(MessageBoxPermissionPresenter, ButtonsNeverRepeatCancel)
{
    using C = PermissionAlertChoice;
    using P = MessageBoxPermissionPresenter;
    EXPECT_EQ(P::buttonTitles({C::openSettings, C::revealInFinder}),
              (QStringList{"Open system settings", "Show Vellumark in file manager", "Cancel"}));
    EXPECT_EQ(P::buttonTitles({C::openSettings, C::cancel}), (QStringList{"Open system settings", "Cancel"}));
    EXPECT_EQ(P::buttonTitles({}), QStringList{"Cancel"});
    // The index counts the buttons as shown, not the choices as passed. In the last case cancel
    // moves to the end, so button 0 is openSettings.
    EXPECT_EQ(P::choiceForButton({C::openSettings, C::revealInFinder}, 1), C::revealInFinder);
    EXPECT_EQ(P::choiceForButton({C::openSettings, C::revealInFinder}, 2), C::cancel);
    EXPECT_EQ(P::choiceForButton({C::cancel, C::openSettings}, 0), C::openSettings);
}

TEST_F(AppFixture, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    AppState state(dependencies());
    const QString entry = path("config/autostart/vellumark.desktop");
    EXPECT_EQ(LaunchAtLogin::autostartEntryPath(), entry);
    state.applyLaunchAtLogin(true);
    EXPECT_TRUE(state.launchAtLogin());
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\"\n"));
    EXPECT_FALSE(state.lastCaptureNotice());
    state.applyLaunchAtLogin(false);
    EXPECT_FALSE(state.launchAtLogin());
    EXPECT_FALSE(QFileInfo::exists(entry));

    // A refused write leaves it off and says so.
    QFile blocker(path("config/autostart"));
    // rmdir succeeds only on an empty folder, so this also shows that nothing was left in it. A
    // plain file then takes the folder's name, and the entry can't be written below it.
    ASSERT_TRUE(QDir(path("config")).rmdir("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    state.applyLaunchAtLogin(true);
    EXPECT_FALSE(state.launchAtLogin());
    EXPECT_EQ(state.lastCaptureNotice().value_or(""),
              QStringLiteral("Vellumark couldn’t add itself to the programs that open at login. Check that it may "
                             "write ") + entry + QLatin1Char('.'));

    // Under an automated test run nothing is touched.
    qputenv("XCTestConfigurationFilePath", "x");
    EXPECT_FALSE(LaunchAtLogin::setLaunchAtLogin(true));
    qunsetenv("XCTestConfigurationFilePath");
}

TEST(LaunchAtLogin, ExecQuotesTheProgramPath)
{
    EXPECT_TRUE(LaunchAtLogin::autostartEntry("/opt/my apps/vellumark").contains("Exec=\"/opt/my apps/vellumark\"\n"));
    // The dollar sign needs a backslash inside the quotes, and the escaping of string values in
    // desktop entries doubles that backslash. A percent sign is doubled because a single one
    // starts a field code.
    EXPECT_TRUE(LaunchAtLogin::autostartEntry("/opt/a$b%c").contains("Exec=\"/opt/a\\\\$b%%c\"\n"));
}

TEST(MainWindowVisibility, HidesTitledWindowsAndRestoresRepairedFrames)
{
    QWidget small;
    small.setGeometry(100, 100, 600, 400);
    QWidget big;
    big.setGeometry(50, 50, 1000, 700);
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    QWidget switcher;
    // Built like the first two windows, but spared by hide because of its object name; the panel
    // is spared because of its window flags.
    switcher.setObjectName("vellumark.windowPeek");
    for (QWidget *w : {&small, &big, &panel, &switcher}) w->show();
    MainWindowVisibility::hide();
    EXPECT_FALSE(small.isVisible());
    EXPECT_FALSE(big.isVisible());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(switcher.isVisible());
    EXPECT_EQ(MainWindowVisibility::savedWindows().size(), 2u);
    MainWindowVisibility::restore();
    EXPECT_TRUE(small.isVisible());
    EXPECT_EQ(small.size(), QSize(720, 480));
    EXPECT_EQ(big.geometry().size(), QSize(1000, 700));
    EXPECT_TRUE(MainWindowVisibility::savedWindows().empty());

    // The frame grows to 720 by 480 and moves back onto the screen: 1920 - 720 = 1200 and 1080 -
    // 480 = 600.
    EXPECT_EQ(MainWindowVisibility::repairedFrame(QRect(1500, 900, 600, 400), QRect(0, 0, 1920, 1080)),
              QRect(1200, 600, 720, 480));
    EXPECT_EQ(MainWindowVisibility::repairedFrame(QRect(10, 10, 1000, 700), QRect(0, 0, 1920, 1080)),
              QRect(10, 10, 1000, 700));
}
