#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>
#include <vector>

namespace updates {

// One offered build of an update feed (an RSS item with an enclosure).
struct AppcastItem {
    QString title;
    QString version;  // the marketing version, dotted numbers
    QUrl url;         // the download, https only
    qint64 length = 0;
    QString signature;  // base64 Ed25519 signature of the download

    bool operator==(const AppcastItem &) const = default;
};

enum class FeedError { malformed, tooLarge, noItems };
QString feedErrorText(FeedError error);

// Limits on what a feed from outside may hold.
inline constexpr qint64 kMaxFeedBytes = 1 << 20;
inline constexpr int kMaxFeedItems = 200;
inline constexpr int kMaxTextLength = 200;
inline constexpr int kMaxUrlLength = 2048;

// Reads an RSS feed as outside input: texts are kept plain and capped, items
// without an https enclosure, a version made of numbers or a signature are
// left out. Malformed XML fails as a whole.
std::expected<std::vector<AppcastItem>, FeedError> parseAppcast(const QByteArray &xml);

// Compares dotted versions number by number ("1.10" > "1.9", "1.0" == "1");
// none when either is not made of dotted numbers.
std::optional<int> compareVersions(const QString &a, const QString &b);

// The newest item that is newer than the running version, if any.
std::optional<AppcastItem> newestNewerItem(const std::vector<AppcastItem> &items, const QString &runningVersion);

}  // namespace updates
