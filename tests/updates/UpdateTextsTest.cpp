/*
 * Checks that the privacy text, the settings help and the built-in configuration agree on whether
 * this build looks for updates. The texts take no store as an argument, so the test points
 * XDG_CONFIG_HOME at a temporary folder, writes a key there and reads the texts again. The
 * variable belongs to the whole process and is put back at the end.
 */
#include "UpdateTestSupport.h"

#include "settings/LegalDocument.h"
#include "settings/SectionHelpSheet.h"
#include "updates/UpdateConfiguration.h"

#include <gtest/gtest.h>

using namespace updates;

namespace {

// The privacy text and the settings help promise daily checks only in a
// build that makes them, read from the user's settings as the app does.
TEST(UpdateTexts, PromiseChecksOnlyWhereTheyAreMade)
{
    QTemporaryDir config;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // An empty result means the topic was not found, which fails the positive checks below.
    auto helpText = [] {
        for (const auto &topic : settingsHelpTopics())
            if (topic.title == "Updates & legal") return topic.body;
        return QString();
    };
    {
        // Written, synced and closed before anything reads it, because the texts open the settings
        // through a store of their own.
        SettingsStore user;
        user.setString(kPublicKeySetting, kPlaceholderPublicKey);
        user.sync();
    }
    EXPECT_FALSE(UpdateConfiguration::current(SettingsStore()).isConfigured());
    const QString unconfiguredPrivacy = legal::text(LegalDocument::privacy);
    EXPECT_FALSE(unconfiguredPrivacy.contains("checks for updates once a day")) << unconfiguredPrivacy.toStdString();
    EXPECT_TRUE(unconfiguredPrivacy.contains("This build does not check for updates"));
    EXPECT_TRUE(unconfiguredPrivacy.contains("no analytics")) << "the rest of the document stays";
    EXPECT_TRUE(legal::builtInText(LegalDocument::privacy).contains("This build does not check for updates"));
    EXPECT_TRUE(helpText().contains("does not check for updates"));

    {
        SettingsStore user;
        TestKeys keys;
        user.setString(kPublicKeySetting, keys.publicBase64());
        user.sync();
    }
    EXPECT_TRUE(UpdateConfiguration::current(SettingsStore()).isConfigured());
    EXPECT_TRUE(legal::text(LegalDocument::privacy).contains("This build checks for updates once a day"));
    EXPECT_TRUE(legal::builtInText(LegalDocument::privacy).contains("This build checks for updates once a day"));
    EXPECT_TRUE(helpText().startsWith("Check for updates"));

    // A null value means the variable was unset, which differs from set but empty, so each is
    // restored in its own way.
    if (old.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", old);
}

TEST(UpdateTexts, DefaultBuildIsUnconfiguredWithAnHttpsFeed)
{
    const UpdateConfiguration builtIn = UpdateConfiguration::builtIn();
    EXPECT_FALSE(builtIn.isConfigured());
    EXPECT_EQ(builtIn.feedUrl.scheme(), "https");
    EXPECT_EQ(builtIn.feedUrl.path(), "/apps/vellumark/appcast.xml");
    EXPECT_EQ(downloadPageUrl().path(), "/apps/vellumark/");
    // Compares the two hosts with each other, so the page and the feed can't drift apart
    // unnoticed.
    EXPECT_EQ(downloadPageUrl().host(), builtIn.feedUrl.host());
}

}  // namespace
