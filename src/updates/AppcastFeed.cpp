/*
 * Turns the bytes of an RSS update feed into a list of offered builds and picks the one worth
 * offering. The parser gathers raw strings per item in a draft, and the draft becomes an item only
 * if its version, address and signature pass the checks made when the item closes. Version texts
 * are compared as lists of numbers, both when items are vetted and when the newest is chosen. A
 * bad item is dropped alone, whereas unreadable XML or an oversized feed fails the whole call.
 */
#include "updates/AppcastFeed.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace updates {

QString feedErrorText(FeedError error)
{
    switch (error) {
    case FeedError::malformed: return QStringLiteral("The update feed could not be read.");
    case FeedError::tooLarge: return QStringLiteral("The update feed is larger than an update feed can be.");
    case FeedError::noItems: return QStringLiteral("The update feed lists no build for this computer.");
    }
    return {};
}

namespace {

// Trailing zero parts are removed, so "1.0" and "1" give the same list. "0" gives an empty list,
// which is still a valid version and differs from none.
std::optional<QList<qulonglong>> versionNumbers(const QString &version)
{
    // One to eight parts of at most nine digits each, so every part fits its integer type.
    // Suffixes such as "1.2b3" are refused.
    static const QRegularExpression dotted(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,7}$"));
    if (!dotted.match(version).hasMatch()) return std::nullopt;
    QList<qulonglong> numbers;
    for (const QString &part : version.split(QLatin1Char('.'))) numbers << part.toULongLong();
    while (!numbers.isEmpty() && numbers.last() == 0) numbers.removeLast();
    return numbers;
}

QString capped(QString text)
{
    // Runs of whitespace shrink to one space before the cut, so padding does not use up the 200
    // characters.
    text = text.simplified();
    return text.size() > kMaxTextLength ? text.left(kMaxTextLength) : text;
}

// Attribute by local name, whatever namespace prefix the feed gives it.
QString attribute(const QXmlStreamAttributes &attributes, QStringView name)
{
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == name) return a.value().toString();
    // A missing attribute and an empty one look the same to the caller.
    return {};
}

struct ItemDraft {
    QString title;
    QString version;
    QString shortVersion;
    QString url;
    QString length;
    QString signature;
};

std::optional<AppcastItem> finish(const ItemDraft &d)
{
    AppcastItem item;
    item.title = capped(d.title);
    // The marketing version is what users and the running program compare.
    item.version = capped(d.shortVersion.isEmpty() ? d.version : d.shortVersion);
    // The cap applied above cannot turn a bad version into a good one: a matching text has at most
    // 8 * 9 digits and 7 dots, 79 characters, well under the cut.
    if (!versionNumbers(item.version)) return std::nullopt;
    if (d.url.size() > kMaxUrlLength) return std::nullopt;
    item.url = QUrl(d.url, QUrl::StrictMode);
    if (!item.url.isValid() || item.url.scheme() != QLatin1String("https") || item.url.host().isEmpty())
        return std::nullopt;
    // Missing or non-numeric text gives 0, which the driver treats as no announced length.
    item.length = d.length.toLongLong();
    item.signature = d.signature.trimmed();
    // An overlong signature is refused, not cut, since a shortened one could not match.
    if (item.signature.isEmpty() || item.signature.size() > kMaxTextLength) return std::nullopt;
    return item;
}

}  // namespace

std::expected<std::vector<AppcastItem>, FeedError> parseAppcast(const QByteArray &xml)
{
    if (xml.size() > kMaxFeedBytes) return std::unexpected(FeedError::tooLarge);
    QXmlStreamReader reader(xml);
    std::vector<AppcastItem> items;
    std::optional<ItemDraft> draft;
    bool sawRss = false;
    int itemsSeen = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == u"rss") sawRss = true;
            if (name == u"item") {
                // Item 201 ends the reading without an error, so the first 200 still count and the
                // rest of the XML is not examined.
                if (++itemsSeen > kMaxFeedItems) break;
                draft.emplace();
                continue;
            }
            // Skips elements outside an item, such as the title of the channel itself.
            if (!draft) continue;
            if (name == u"enclosure") {
                const QXmlStreamAttributes a = reader.attributes();
                draft->url = attribute(a, u"url");
                draft->length = attribute(a, u"length");
                draft->signature = attribute(a, u"edSignature");
                // Versions may come from enclosure attributes or from child elements. An empty
                // attribute must not wipe out what an earlier element supplied; otherwise the
                // later source wins.
                if (auto v = attribute(a, u"version"); !v.isEmpty()) draft->version = v;
                if (auto v = attribute(a, u"shortVersionString"); !v.isEmpty()) draft->shortVersion = v;
            } else if (name == u"title" || name == u"version" || name == u"shortVersionString") {
                const QString text =
                    reader.readElementText(QXmlStreamReader::SkipChildElements).left(kMaxTextLength * 4);
                if (reader.hasError()) break;
                if (name == u"title") draft->title = text;
                else if (name == u"version") draft->version = text.trimmed();
                else draft->shortVersion = text.trimmed();
            }
        } else if (reader.isEndElement() && reader.name() == u"item" && draft) {
            if (auto item = finish(*draft)) items.push_back(*item);
            draft.reset();
        }
    }
    // Tested before the items are used, so a feed that breaks off halfway yields nothing, even if
    // complete items came first.
    if (reader.hasError() || !sawRss) return std::unexpected(FeedError::malformed);
    // Also the result when items were present but each one was dropped.
    if (items.empty()) return std::unexpected(FeedError::noItems);
    return items;
}

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    const auto x = versionNumbers(a);
    const auto y = versionNumbers(b);
    if (!x || !y) return std::nullopt;
    for (qsizetype i = 0; i < std::max(x->size(), y->size()); ++i) {
        // The shorter version is padded with zeros: "1.2.1" against "1.2" compares 1 with 0 in the
        // third place and gives 1.
        const qulonglong l = i < x->size() ? x->at(i) : 0;
        const qulonglong r = i < y->size() ? y->at(i) : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

std::optional<AppcastItem> newestNewerItem(const std::vector<AppcastItem> &items, const QString &runningVersion)
{
    std::optional<AppcastItem> best;
    for (const AppcastItem &item : items) {
        const auto versusRunning = compareVersions(item.version, runningVersion);
        // A running version that is not dotted numbers compares as none with each item, so nothing
        // is offered.
        if (!versusRunning || *versusRunning <= 0) continue;
        // Only a strictly newer version replaces the best so far, so of two equal versions the one
        // listed first stays.
        if (!best || compareVersions(item.version, best->version).value_or(0) > 0) best = item;
    }
    return best;
}

}  // namespace updates
