// A new user's very first start, made with the keyboard alone: the legal
// gate, then the save-folder question, then the release notes, one at a
// time, each taking the keys it offers; and the question's folder chooser
// in front of the question. Under the default platform theme and, where its
// plugin is installed, the GTK one.
#include "app_desktop/NewUserRun.h"
#include "updates/ReleaseNotes.h"

#include <QLibraryInfo>

#include <csignal>

namespace {

using newuser::kNotesTitle;
using newuser::kQuestionTitle;
using newuser::NewUser;
using newuser::passGateWithKeyboard;
using newuser::Started;
using realprocess::Screen;
using realprocess::waitFor;

const QString kChooserTitle = QStringLiteral("Vellumark will save captures here.");

bool gtkThemeInstalled()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platformthemes/libqgtk3.so");
}

struct KeyboardCase {
    const char *name;
    const char *theme;
    // What answers the question: a key, with a modifier held where one is named.
    xkb_keysym_t modifier;
    xkb_keysym_t key;
};

class FirstRunKeyboard : public testing::TestWithParam<KeyboardCase> {};

TEST_P(FirstRunKeyboard, TheGateTheQuestionAndTheNotesComeOneAtATimeAndTakeTheirKeys)
{
    const KeyboardCase &c = GetParam();
    if (*c.theme && !gtkThemeInstalled()) GTEST_SKIP() << "the GTK platform theme is not installed";
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    Screen screen;
    const NewUser user(QString::fromLatin1(c.theme));
    Started app(user);
    ASSERT_TRUE(app.process.waitForStarted());

    passGateWithKeyboard(screen, app, input, user);
    if (HasFatalFailure()) return;

    const auto question = realprocess::settledWindow(screen, app.pid(), kQuestionTitle);
    ASSERT_TRUE(question) << "no save-folder question with the keyboard after the gate: "
                          << screen.describe(app.pid(), kQuestionTitle);
    // A check that nothing happens: the notes wait for the question.
    EXPECT_FALSE(waitFor([&] { return screen.window(app.pid(), kNotesTitle).has_value(); }, 1500))
        << "the release notes came up together with the question";
    if (c.modifier) input.chord({c.modifier, c.key});
    else input.chord({c.key});
    ASSERT_TRUE(waitFor([&] { return !screen.exists(question->id); }))
        << "the question did not take its key; " << screen.describe(*question);
    EXPECT_TRUE(waitFor([&] { return user.settings()->boolValue(QStringLiteral("vellumark.didConfirmSaveLocation")); }))
        << "the question's answer was not recorded";

    const auto notes = realprocess::settledWindow(screen, app.pid(), kNotesTitle);
    ASSERT_TRUE(notes) << "no release notes with the keyboard after the question: "
                       << screen.describe(app.pid(), kNotesTitle);
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return !screen.exists(notes->id); })) << "Enter left the notes up";
    EXPECT_TRUE(waitFor([&] {
        return user.settings()->string(QLatin1String(updates::kLastSeenVersionKey)) == testlaunch::newestNotesVersion();
    })) << "Continue did not record the notes read";

    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.process.waitForFinished(-1));
    EXPECT_EQ(app.process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, FirstRunKeyboard,
    testing::Values(KeyboardCase{"DefaultThemeEnter", "", 0, XKB_KEY_Return},
                    KeyboardCase{"DefaultThemeCtrlW", "", XKB_KEY_Control_L, XKB_KEY_w},
                    KeyboardCase{"GtkThemeEscape", "gtk3", 0, XKB_KEY_Escape},
                    KeyboardCase{"GtkThemeEnter", "gtk3", 0, XKB_KEY_Return}),
    [](const testing::TestParamInfo<KeyboardCase> &p) { return std::string(p.param.name); });

// One window property of 32-bit values.
std::vector<uint32_t> windowProperty(XConnection &c, xcb_window_t window, const char *name)
{
    XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, c.atom(name), XCB_ATOM_ANY, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

class FirstRunChooser : public testing::TestWithParam<const char *> {};

TEST_P(FirstRunChooser, ChooseFolderOpensTheChooserInFrontOfTheQuestion)
{
    const QString theme = QString::fromLatin1(GetParam());
    if (!theme.isEmpty() && !gtkThemeInstalled()) GTEST_SKIP() << "the GTK platform theme is not installed";
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    Screen screen;
    const NewUser user(theme);
    Started app(user);
    ASSERT_TRUE(app.process.waitForStarted());
    passGateWithKeyboard(screen, app, input, user);
    if (HasFatalFailure()) return;

    const auto question = realprocess::settledWindow(screen, app.pid(), kQuestionTitle);
    ASSERT_TRUE(question) << screen.describe(app.pid(), kQuestionTitle);
    // "Use This Folder" has the keyboard; Shift+Tab goes back to "Choose Folder…".
    input.chord({XKB_KEY_Shift_L, XKB_KEY_ISO_Left_Tab});
    input.chord({XKB_KEY_space});
    const auto chooser = realprocess::settledWindow(screen, app.pid(), kChooserTitle);
    ASSERT_TRUE(chooser) << "Choose Folder… opened no chooser that has the keyboard: "
                         << screen.describe(app.pid(), kChooserTitle);

    XConnection c;
    const std::vector<uint32_t> owner = windowProperty(c, chooser->id, "WM_TRANSIENT_FOR");
    EXPECT_EQ(owner, std::vector<uint32_t>{question->id}) << "the chooser is not transient for the question";
    const std::vector<uint32_t> stacking = windowProperty(c, c.root(), "_NET_CLIENT_LIST_STACKING");
    const auto at = [&](uint32_t id) { return std::find(stacking.begin(), stacking.end(), id) - stacking.begin(); };
    EXPECT_GT(at(chooser->id), at(question->id)) << "the chooser is stacked under the question";

    input.chord({XKB_KEY_Escape});
    ASSERT_TRUE(waitFor([&] { return !screen.exists(chooser->id); })) << "Escape left the chooser up";
    // Back at the question, which takes its keys again.
    ASSERT_TRUE(realprocess::settledWindow(screen, question->id)) << screen.describe(*question);
    EXPECT_FALSE(user.settings()->boolValue(QStringLiteral("vellumark.didConfirmSaveLocation")))
        << "cancelling the chooser answered the question";
    // From "Choose Folder…" on to "Use This Folder", and Enter (which under
    // the GTK theme would press the focused button, as on a GNOME desktop).
    input.chord({XKB_KEY_Tab});
    input.chord({XKB_KEY_Return});
    EXPECT_TRUE(waitFor([&] { return !screen.exists(question->id); })) << "Tab and Enter left the question up";
    EXPECT_TRUE(waitFor([&] { return user.settings()->boolValue(QStringLiteral("vellumark.didConfirmSaveLocation")); }));
}

INSTANTIATE_TEST_SUITE_P(Themes, FirstRunChooser, testing::Values("", "gtk3"),
                         [](const testing::TestParamInfo<const char *> &p) {
                             return std::string(*p.param ? "GtkTheme" : "DefaultTheme");
                         });

}  // namespace
