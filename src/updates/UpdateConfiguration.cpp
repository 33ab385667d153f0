/*
 * Supplies the update key and feed address, taking the values compiled into the build and letting
 * stored settings replace each one separately.
 */
#include "updates/UpdateConfiguration.h"

#include "platform/SettingsStore.h"

namespace updates {

UpdateConfiguration UpdateConfiguration::builtIn()
{
    return {QStringLiteral(VELLUMARK_UPDATE_PUBLIC_KEY).trimmed(), QUrl(QStringLiteral(VELLUMARK_UPDATE_FEED_URL))};
}

UpdateConfiguration UpdateConfiguration::current(const SettingsStore &defaults)
{
    UpdateConfiguration configuration = builtIn();
    // Any stored value wins, even a blank one: it trims to an empty key, and isConfigured then
    // returns false.
    if (auto key = defaults.string(QLatin1String(kPublicKeySetting))) configuration.publicKey = key->trimmed();
    if (auto feed = defaults.string(QLatin1String(kFeedUrlSetting))) configuration.feedUrl = QUrl(feed->trimmed());
    return configuration;
}

bool UpdateConfiguration::isConfigured() const
{
    // Only the key is looked at; the feed address plays no part.
    return !publicKey.isEmpty() && publicKey != QLatin1String(kPlaceholderPublicKey);
}

QUrl downloadPageUrl() { return QUrl(QStringLiteral("https://www.corvanta.com/apps/vellumark/")); }

QString channelName() { return QStringLiteral("Direct"); }

}  // namespace updates
