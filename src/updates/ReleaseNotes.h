#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class SettingsStore;

namespace updates {

// The version whose notes the user last closed with Continue.
inline constexpr const char *kLastSeenVersionKey = "vellumark.whatsNew.lastSeenMarketingVersion";

// What changed in one released version.
struct ReleaseNotesEntry {
    QString version;  // the marketing version, also the entry's identity
    QString title;
    QStringList bullets;

    bool operator==(const ReleaseNotesEntry &) const = default;

    // The built-in notes, oldest first.
    static const std::vector<ReleaseNotesEntry> &all();
    // The entry whose version is exactly this text.
    static std::optional<ReleaseNotesEntry> entry(const QString &version);
};

// The notes to show at launch for the running version: none when they were
// already acknowledged (or there are none for that version).
std::optional<ReleaseNotesEntry> pendingWhatsNewEntry(const QString &runningVersion, const SettingsStore &defaults);

}  // namespace updates
