#include "platform/Platform.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// The test desktop starts Openbox with a configuration file of its own,
// the way a session does that keeps its rc.xml somewhere else; another
// window manager publishes none.
TEST(WindowManagerConfig, TheFileTheRunningOpenboxWasStartedWith)
{
    const QByteArray wm = qgetenv("VELLUMARK_WM");
    const auto file = platform::windowManagerConfigFile();
    if (!wm.isEmpty() && wm != "openbox") {
        EXPECT_EQ(file, std::nullopt);
        return;
    }
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->endsWith(QStringLiteral("tests/env/openbox-rc.xml"))) << file->toStdString();
    EXPECT_TRUE(QFileInfo(*file).isFile());
}
