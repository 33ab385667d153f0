#pragma once
// A new user's very first start of the real program: a settings folder with
// nothing of Vellumark's in it, the program started without arguments, and
// the legal gate passed with the keyboard. Then come the save-folder
// question and the release notes.
#include "app_desktop/RealProcessDriver.h"
#include "settings/LegalDocument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace newuser {

inline const QString kGateTitle = QStringLiteral("Vellumark");
inline const QString kQuestionTitle = QStringLiteral("Where should Vellumark save captures?");
inline const QString kNotesTitle = QStringLiteral("What’s New in Vellumark");

// A settings folder with nothing of Vellumark's in it: a new user. The
// desktop's own folder names come along, as a new user has them.
struct NewUser {
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    // `theme`: the platform theme, or none for the default one.
    explicit NewUser(const QString &theme = {})
    {
        const QString home = env.value("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
        QFile::copy(home + "/user-dirs.dirs", config.filePath("user-dirs.dirs"));
        env.insert("XDG_CONFIG_HOME", config.path());
        if (theme.isEmpty()) env.remove("QT_QPA_PLATFORMTHEME");
        else env.insert("QT_QPA_PLATFORMTHEME", theme);
    }
    // What the program stored, read afresh.
    std::unique_ptr<SettingsStore> settings() const
    {
        return std::make_unique<SettingsStore>(config.filePath("vellumark/vellumark.conf"));
    }
};

// The program as a user starts it: no arguments at all.
struct Started {
    QProcess process;
    explicit Started(const NewUser &user)
    {
        process.setProcessEnvironment(user.env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(realprocess::binary(), {});
    }
    qint64 pid() const { return process.processId(); }
    ~Started()
    {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(3000);
    }
};

// Gets through the legal gate with the keyboard: the agree box has it,
// Space ticks it, Tab goes on to Continue, Enter presses it. `gateSeen`
// receives the gate's window as it was before the keys.
inline void passGateWithKeyboard(realprocess::Screen &screen, Started &app, realprocess::Input &input,
                                 const NewUser &user, std::optional<WindowInfo> *gateSeen = nullptr)
{
    const auto gate = realprocess::settledWindow(screen, app.pid(), kGateTitle);
    ASSERT_TRUE(gate) << "the legal gate never came up with the keyboard: " << screen.describe(app.pid(), kGateTitle);
    if (gateSeen) *gateSeen = gate;
    input.chord({XKB_KEY_space});
    input.chord({XKB_KEY_Tab});
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(realprocess::waitFor([&] { return legal::isAccepted(*user.settings()); }))
        << "Space, Tab and Enter on the gate did not accept the terms";
}

}  // namespace newuser
