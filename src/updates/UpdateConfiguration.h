#pragma once
#include <QString>
#include <QUrl>

class SettingsStore;

namespace updates {

// What a build carries in place of the signing key until one is set up.
inline constexpr const char *kPlaceholderPublicKey = "REPLACE_WITH_BASE64_ED25519_PUBLIC_KEY";
// Settings that override the built-in key and feed.
inline constexpr const char *kPublicKeySetting = "vellumark.updates.publicKey";
inline constexpr const char *kFeedUrlSetting = "vellumark.updates.feedURL";

// Where updates come from and what signs them.
struct UpdateConfiguration {
    QString publicKey;  // base64 of a 32-byte Ed25519 public key
    QUrl feedUrl;

    // The key and feed this program was built with.
    static UpdateConfiguration builtIn();
    // The built-in values, each replaced by its setting when one is stored.
    static UpdateConfiguration current(const SettingsStore &defaults);

    // The one test of whether update checks run: a key that is set and is
    // not the placeholder. Menu, settings, texts and the driver all ask this.
    bool isConfigured() const;
};

// The page newer builds can be downloaded from by hand.
QUrl downloadPageUrl();
// The distribution channel shown beside the version.
QString channelName();

}  // namespace updates
