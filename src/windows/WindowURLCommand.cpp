/*
 * Turns a "vellumark:" URL into one window command, or into nothing when the scheme is a different
 * one. Host and path are first folded into a single lower-case command, which is compared with the
 * palette and switcher words and then resolved as a snap action name. Resolving unifies the
 * separators and tries the raw values before the alias table. A name that fits nothing becomes an
 * unknown action whose text is already filtered for display, and the notice function words the
 * message for it.
 */
#include "windows/WindowURLCommand.h"

#include <QHash>

namespace {

// Keys must be lower case and hyphenated, because the lookup uses text already brought into that
// form.
const QHash<QString, WindowSnapAction> &aliases()
{
    using A = WindowSnapAction;
    static const QHash<QString, WindowSnapAction> table = {
        {QStringLiteral("left"), A::leftHalf},
        {QStringLiteral("left-half"), A::leftHalf},
        {QStringLiteral("right"), A::rightHalf},
        {QStringLiteral("right-half"), A::rightHalf},
        {QStringLiteral("top"), A::topHalf},
        {QStringLiteral("top-half"), A::topHalf},
        {QStringLiteral("bottom"), A::bottomHalf},
        {QStringLiteral("bottom-half"), A::bottomHalf},
        {QStringLiteral("max"), A::maximize},
        {QStringLiteral("fullscreen"), A::maximize},
        {QStringLiteral("almost"), A::almostMaximize},
        {QStringLiteral("fill-left"), A::fillLeft},
        {QStringLiteral("fill-right"), A::fillRight},
        {QStringLiteral("throw-left"), A::throwLeft},
        {QStringLiteral("throw-right"), A::throwRight},
        {QStringLiteral("next"), A::nextDisplay},
        {QStringLiteral("prev"), A::previousDisplay},
        {QStringLiteral("previous"), A::previousDisplay},
        {QStringLiteral("grid"), A::grid3x3Center},
        {QStringLiteral("tile"), A::tileApp},
        {QStringLiteral("cascade"), A::cascadeApp},
        {QStringLiteral("third"), A::firstThird},
        {QStringLiteral("left-third"), A::firstThird},
        {QStringLiteral("center-third"), A::centerThird},
        {QStringLiteral("right-third"), A::lastThird},
        {QStringLiteral("left-two-thirds"), A::leftTwoThirds},
        {QStringLiteral("right-two-thirds"), A::rightTwoThirds},
        {QStringLiteral("left-five-sixths"), A::leftFiveSixths},
        {QStringLiteral("right-five-sixths"), A::rightFiveSixths},
    };
    return table;
}

// Only the ends are stripped: "/left/" gives "left", "/a/b/" gives "a/b", and "//" gives an empty
// string.
QString trimSlashes(QString s)
{
    while (s.startsWith(QLatin1Char('/'))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

}  // namespace

QString kebabToCamelCase(const QString &text)
{
    // Empty pieces are dropped, so "left--half" still gives "leftHalf"; text made of hyphens alone
    // is returned as it came.
    const QStringList pieces = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return text;
    QString out = pieces.first();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &p = pieces[i];
        out += p.left(1).toUpper() + p.mid(1).toLower();
    }
    return out;
}

std::optional<WindowSnapAction> parseSnapActionName(const QString &text)
{
    QString n = text.toLower();
    n.replace(QLatin1Char('_'), QLatin1Char('-'));
    n.replace(QLatin1Char(' '), QLatin1Char('-'));
    for (WindowSnapAction a : allWindowSnapActions())
        if (rawValue(a).toLower() == n) return a;
    if (auto exact = windowSnapActionFromRawValue(kebabToCamelCase(n))) return exact;
    // Dropping the hyphens accepts a split in an odd place: "le-ft-half" is compared as
    // "lefthalf".
    QString joined = n;
    joined.remove(QLatin1Char('-'));
    for (WindowSnapAction a : allWindowSnapActions())
        if (rawValue(a).toLower() == joined) return a;
    // Aliases are tried last, so an alias cannot hide an action whose raw value has the same
    // spelling.
    const auto &table = aliases();
    if (auto it = table.constFind(n); it != table.constEnd()) return *it;
    return std::nullopt;
}

QString displaySafeActionName(const QString &text)
{
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), 80));
    // The limit counts the UTF-16 units kept, not those read, so dropped characters use up none of
    // the 80.
    for (qsizetype i = 0; i < text.size() && out.size() < 80; ++i) {
        const QChar c = text.at(i);
        const auto category = c.category();
        // Control and format characters (line breaks, direction overrides)
        // could disguise the notice; a lone surrogate is not a character.
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                // With 79 units kept, a pair would make 81, so the text ends at 79 instead of
                // splitting the character.
                if (out.size() + 2 > 80) break;
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate()) continue;
        out += c;
    }
    return out;
}

QString unknownSnapActionNotice(const QString &name)
{
    // A path outside snap/ (capture/area, window/left) names no action at
    // all: it is a command this program does not have.
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("Unknown command URL: vellumark://") + displaySafeActionName(name);
    // A name the URL parser has already filtered passes through unchanged, since a second pass
    // finds nothing more to drop.
    return QStringLiteral("Unknown snap URL action: ") + displaySafeActionName(name);
}

std::optional<WindowURLCommand> parseWindowCommandURL(const QUrl &url)
{
    if (url.scheme().isEmpty() || url.scheme().toLower() != QLatin1String("vellumark")) return std::nullopt;
    const QString h = url.host(QUrl::FullyDecoded).toLower();
    // Full decoding turns %0A into a real line break, so the name has to be filtered before it is
    // handed back for display.
    const QString p = trimSlashes(url.path(QUrl::FullyDecoded)).toLower();
    QString c;
    if (p.isEmpty()) c = h;
    else if (h == QLatin1String("snap")) c = p;
    else if (!h.isEmpty()) c = h + QLatin1Char('/') + p;
    else c = p;

    static const QStringList palette = {QStringLiteral("palette"), QStringLiteral("snap/palette"),
                                        QStringLiteral("open-palette")};
    static const QStringList switcher = {QStringLiteral("peek"), QStringLiteral("switcher"),
                                         QStringLiteral("window-peek"), QStringLiteral("snap/peek"),
                                         QStringLiteral("open-peek")};
    if (palette.contains(c)) return WindowURLCommand::openPalette();
    if (switcher.contains(c)) return WindowURLCommand::openSwitcher();

    QString n;
    // Without a host, vellumark:snap/left arrives as "snap/left", and cutting five characters
    // leaves "left".
    if (c.startsWith(QLatin1String("snap/"))) n = c.mid(5);
    else if (h == QLatin1String("snap")) n = p;
    else n = c;
    // Catches vellumark:snap/switcher, which the list above does not hold in its prefixed form.
    if (n == QLatin1String("peek") || n == QLatin1String("switcher")) return WindowURLCommand::openSwitcher();
    if (auto action = parseSnapActionName(n)) return WindowURLCommand::snap(*action);
    return WindowURLCommand::unknownAction(displaySafeActionName(n));
}
