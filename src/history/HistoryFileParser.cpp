/*
 * Moves one cursor, m_at, through the bytes up to m_end: the small readers advance it past what
 * they accept and return false at the first thing they don't. Calls to next are steered by
 * m_where: topLevel reads members until it meets "items", entry then reads one object per call,
 * and after the closing bracket topLevel takes over again up to the final brace. A reader's false
 * becomes Step::unusual, and the cursor is not put back, so a parser that has returned it can't be
 * continued. The free functions at the top check and convert single values.
 */
#include "history/HistoryFileParser.h"

#include "shared/JsonText.h"
#include "history/HistoryStore.h"

#include <QDir>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Value of one hex digit in either case, or -1, which callers test for as "not a digit".
int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One UTF-8 sequence at `at`, strictly: no overlong forms, no surrogates,
// nothing above U+10FFFF and no noncharacters (which decoders disagree on).
// Returns the code point and moves `at` past it, or -1.
char32_t utf8Point(const char *&at, const char *end)
{
    const auto b0 = static_cast<unsigned char>(*at);
    int length = 0;
    char32_t point = 0;
    // The range allowed for the second byte; the lead byte narrows it below. E0 needs at least A0
    // and F0 at least 90, or the form is overlong; ED stops at 9F before the surrogates, and F4 at
    // 8F, which ends at U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        point = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        point = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        point = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        // Continuation bytes, C0 and C1 (only overlong forms start so) and anything above F4 can't
        // lead a sequence.
        return char32_t(-1);
    }
    if (end - at < length) return char32_t(-1);
    // Each further byte adds six bits. E2 82 AC starts as 2, becomes 0x82, then 0x20AC, the euro
    // sign.
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(at[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return char32_t(-1);
        point = (point << 6) | (b & 0x3F);
    }
    // The second test catches the last two points of every plane: 0x1FFFF & 0xFFFE is 0xFFFE.
    if ((point >= 0xFDD0 && point <= 0xFDEF) || (point & 0xFFFE) == 0xFFFE) return char32_t(-1);
    at += length;
    return point;
}

// Writes one or two UTF-16 units and moves `out` past them; the caller provides the room. U+1F600
// less 0x10000 is 0xF600, whose upper bits 0x3D and lower bits 0x200 give D83D DE00.
void appendPoint(char16_t *&out, char32_t point)
{
    if (point < 0x10000) {
        *out++ = char16_t(point);
    } else {
        point -= 0x10000;
        *out++ = char16_t(0xD800 + (point >> 10));
        *out++ = char16_t(0xDC00 + (point & 0x3FF));
    }
}

// Strictly valid UTF-8 bytes as text; none otherwise.
std::optional<QString> strictUtf8(const char *at, const char *end)
{
    // One unit per byte is enough room: sequences of one to three bytes make one unit, and those
    // of four make two. The surplus is cut off at the end.
    QString text(end - at, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    while (at < end) {
        if (static_cast<unsigned char>(*at) < 0x80) {
            *out++ = char16_t(*at++);
            continue;
        }
        const char32_t point = utf8Point(at, end);
        if (point == char32_t(-1)) return std::nullopt;
        appendPoint(out, point);
    }
    text.truncate(out - reinterpret_cast<const char16_t *>(text.constData()));
    return text;
}

// The dates the writer makes: "2025-03-01T09:30:05Z".
std::optional<QDateTime> plainDate(QStringView v)
{
    // The positions that must hold digits. They are checked before n runs, since n subtracts '0'
    // without looking.
    static constexpr int kDigits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    if (v.size() != 20 || v[4] != u'-' || v[7] != u'-' || v[10] != u'T' || v[13] != u':' || v[16] != u':' || v[19] != u'Z')
        return std::nullopt;
    for (int i : kDigits)
        if (v[i] < u'0' || v[i] > u'9') return std::nullopt;
    const auto n = [&](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) value = value * 10 + (v[i].unicode() - '0');
        return value;
    };
    const QDate day(n(0, 4), n(5, 2), n(8, 2));
    const QTime time(n(11, 2), n(14, 2), n(17, 2));
    // Digits in the right places may still be no date, such as February 30 or hour 24.
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

// Checks the 8-4-4-4-12 form without braces. It comes before QUuid::fromString, which answers
// malformed text with a null id and not with an error.
bool isUuidForm(QStringView v)
{
    if (v.size() != 36) return false;
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? v[i] != u'-' : hexValue(v[i].unicode()) < 0) return false;
    }
    return true;
}

// What the general decoder makes of a file URL: its absolute local path.
std::optional<QString> generalFileURLPath(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.isLocalFile()) return std::nullopt;
    QString path = parsed.toLocalFile();
    if (!QDir::isAbsolutePath(path)) return std::nullopt;
    return path;
}

// One bit per known name, so that entry can keep those it has seen in one unsigned. `other` is 0
// and leaves no trace there.
enum Key : unsigned {
    createdAt = 1,
    fileName = 2,
    id = 4,
    kind = 8,
    fileURL = 16,
    pixelWidth = 32,
    pixelHeight = 64,
    durationSeconds = 128,
    sourceFileName = 256,
    other = 0,
};

// The length picks the one name worth comparing, as no two known names are equally long. A new
// name of a length already listed has to share that case.
Key keyOf(QByteArrayView k)
{
    switch (k.size()) {
    case 2: return k == "id" ? id : other;
    case 4: return k == "kind" ? kind : other;
    case 7: return k == "fileURL" ? fileURL : other;
    case 8: return k == "fileName" ? fileName : other;
    case 9: return k == "createdAt" ? createdAt : other;
    case 10: return k == "pixelWidth" ? pixelWidth : other;
    case 11: return k == "pixelHeight" ? pixelHeight : other;
    case 14: return k == "sourceFileName" ? sourceFileName : other;
    case 15: return k == "durationSeconds" ? durationSeconds : other;
    }
    return other;
}

}  // namespace

HistoryFileParser::HistoryFileParser(QByteArray bytes) : m_bytes(std::move(bytes))
{
    // Both pointers lead into m_bytes, which must therefore stay unchanged for as long as the
    // parser reads.
    m_at = m_bytes.constData();
    m_end = m_at + m_bytes.size();
}

std::optional<QString> HistoryFileParser::plainFileURLPath(QStringView url)
{
    if (!url.startsWith(u"file:///")) return std::nullopt;
    const QStringView path = url.mid(7);
    static constexpr char kPlain[] = "-._~!$&'()*+,;=:@/";
    bool escaped = false;
    // The first pass only checks characters and looks for a percent sign. '?' and '#' are not in
    // kPlain, so a URL with a query or fragment is left to QUrl.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c == '%') {
            escaped = true;
            continue;
        }
        // Zero is excluded by name because strchr would find the terminator of kPlain and take it
        // for a match.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           (c < 0x80 && c != 0 && std::strchr(kPlain, char(c)));
        if (!plain) return std::nullopt;
    }
    if (!escaped) return path.toString();
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c != '%') {
            bytes.append(char(c));
            continue;
        }
        // Both hex digits must lie inside the path, so a trailing "%2" gives none. "%C3" is 12 *
        // 16 + 3 = 195; together with "%A9" it becomes one é in strictUtf8. "%41" is refused
        // below, although it stands for a plain letter.
        if (i + 2 >= path.size()) return std::nullopt;
        const int high = hexValue(path[i + 1].unicode()), low = hexValue(path[i + 2].unicode());
        if (high < 0 || low < 0) return std::nullopt;
        const int byte = high * 16 + low;
        // Spaces and the bytes of non-ASCII characters: what the writer escapes.
        if (byte != 0x20 && byte < 0x80) return std::nullopt;
        bytes.append(char(byte));
        i += 2;
    }
    return strictUtf8(bytes.constData(), bytes.constData() + bytes.size());
}

// Skips JSON whitespace and tells whether a byte is left. Most callers ignore the answer, since
// the reader that follows checks for the end itself.
bool HistoryFileParser::space()
{
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) ++m_at;
    return m_at < m_end;
}

bool HistoryFileParser::expect(char c)
{
    if (m_at >= m_end || *m_at != c) return false;
    ++m_at;
    return true;
}

bool HistoryFileParser::key(QByteArrayView &out)
{
    if (!expect('"')) return false;
    const char *start = m_at;
    while (m_at < m_end && *m_at != '"') {
        const auto c = static_cast<unsigned char>(*m_at);
        if (c < 0x20 || c >= 0x80 || c == '\\') return false;
        ++m_at;
    }
    if (m_at >= m_end) return false;
    out = QByteArrayView(start, m_at - start);
    ++m_at;
    return true;
}

// Reads a quoted string, in one copy when it is plain and otherwise through a second loop that
// decodes it. `out` is written only on success.
bool HistoryFileParser::string(QString &out)
{
    if (!expect('"')) return false;
    const char *start = m_at;
    // Most strings are printable ASCII without escapes: one copy.
    while (m_at < m_end) {
        const auto c = static_cast<unsigned char>(*m_at);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++m_at;
    }
    if (m_at < m_end && *m_at == '"') {
        out = QString::fromLatin1(start, m_at - start);
        ++m_at;
        return true;
    }
    // Never more UTF-16 units than bytes.
    const char *close = m_at;
    while (close < m_end && *close != '"') close += *close == '\\' ? 2 : 1;
    // No closing quote before the end of the bytes. This is also how a string cut off by a partial
    // read shows.
    if (close >= m_end) return false;
    QString text(close - start, Qt::Uninitialized);
    auto *base = reinterpret_cast<char16_t *>(text.data());
    auto *to = base;
    // The bytes before m_at already passed the first loop as printable ASCII, so they need no
    // decoding.
    for (const char *at = start; at < m_at; ++at) *to++ = char16_t(*at);
    while (m_at < close) {
        const auto c = static_cast<unsigned char>(*m_at);
        if (c < 0x20) return false;
        if (c >= 0x80) {
            const char32_t point = utf8Point(m_at, close);
            if (point == char32_t(-1)) return false;
            appendPoint(to, point);
            continue;
        }
        if (c != '\\') {
            *to++ = char16_t(c);
            ++m_at;
            continue;
        }
        if (close - m_at < 2) return false;
        const char escape = m_at[1];
        m_at += 2;
        switch (escape) {
        case '"': *to++ = u'"'; break;
        case '\\': *to++ = u'\\'; break;
        case '/': *to++ = u'/'; break;
        case 'b': *to++ = u'\b'; break;
        case 'f': *to++ = u'\f'; break;
        case 'n': *to++ = u'\n'; break;
        case 'r': *to++ = u'\r'; break;
        case 't': *to++ = u'\t'; break;
        case 'u': {
            // A "\u" escape may run past `close` when it ends in an escaped quote: read from the bytes.
            const auto unit = [&](const char *at) {
                if (m_end - at < 4) return -1;
                int value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexValue(char16_t(at[i]));
                    if (h < 0) return -1;
                    value = value * 16 + h;
                }
                return value;
            };
            const int first = unit(m_at);
            // Covers bad hex digits (-1), an escaped zero character, and a low surrogate with no
            // high one before it.
            if (first <= 0 || (first >= 0xDC00 && first <= 0xDFFF)) return false;
            m_at += 4;
            if (first >= 0xD800 && first <= 0xDBFF) {
                if (m_end - m_at < 6 || m_at[0] != '\\' || m_at[1] != 'u') return false;
                const int second = unit(m_at + 2);
                if (second < 0xDC00 || second > 0xDFFF) return false;
                m_at += 6;
                *to++ = char16_t(first);
                *to++ = char16_t(second);
            } else {
                *to++ = char16_t(first);
            }
            break;
        }
        default: return false;
        }
        // An escape's bytes may have held a quote: find the real end again.
        if (m_at > close) return false;
    }
    if (m_at != close) return false;
    ++m_at;
    text.truncate(to - base);
    out = std::move(text);
    return true;
}

// Walks the JSON grammar first and converts afterwards, because from_chars alone is less strict.
// m_at moves only on success.
bool HistoryFileParser::number(double &out)
{
    const char *start = m_at;
    const char *at = m_at;
    if (at < m_end && *at == '-') ++at;
    if (at >= m_end || !isDigit(*at)) return false;
    // A leading zero stands alone: "01" reads as 0 and leaves m_at on the 1, where the caller
    // finds neither a comma nor a brace.
    if (*at == '0') ++at;
    else
        while (at < m_end && isDigit(*at)) ++at;
    bool whole = true;
    if (at < m_end && *at == '.') {
        whole = false;
        ++at;
        if (at >= m_end || !isDigit(*at)) return false;
        while (at < m_end && isDigit(*at)) ++at;
    }
    if (at < m_end && (*at == 'e' || *at == 'E')) {
        whole = false;
        ++at;
        if (at < m_end && (*at == '+' || *at == '-')) ++at;
        if (at >= m_end || !isDigit(*at)) return false;
        while (at < m_end && isDigit(*at)) ++at;
    }
    // A number can't end the file; the general decoder refuses that too.
    if (at >= m_end) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(start, at, value);
    // A value beyond a double, such as 1e999, comes back as an error and is refused, not turned
    // into infinity.
    if (error != std::errc() || end != at || !std::isfinite(value)) return false;
    // A whole number is read as an integer first: "-0" is plain 0.
    if (whole && value == 0) value = 0;
    out = value;
    m_at = at;
    return true;
}

// Passes over a value nobody needs but still checks it in full. An object or array lands in
// number, which fails on its bracket, so nested values make the file unusual.
bool HistoryFileParser::skipScalar()
{
    if (m_at >= m_end) return false;
    const auto word = [&](const char *w) {
        const auto n = qsizetype(std::strlen(w));
        if (m_end - m_at < n || std::memcmp(m_at, w, size_t(n)) != 0) return false;
        m_at += n;
        return true;
    };
    switch (*m_at) {
    case '"': {
        QString ignored;
        return string(ignored);
    }
    case 't': return word("true");
    case 'f': return word("false");
    case 'n': return word("null");
    default: {
        double ignored = 0;
        return number(ignored);
    }
    }
}

// Handles what follows a top-level value. None means that a comma was taken and another member
// must come; a step means that reading is over, well or not.
std::optional<HistoryFileParser::Step> HistoryFileParser::afterMember()
{
    space();
    if (m_at < m_end && *m_at == '}') {
        ++m_at;
        // Only whitespace may follow the last brace, and both "items" and "retentionDays" must
        // have been there.
        if (space() || !m_sawItems || !m_sawRetention) return Step::unusual;
        m_where = Where::done;
        return Step::end;
    }
    if (!expect(',')) return Step::unusual;
    space();
    return std::nullopt;
}

HistoryFileParser::Step HistoryFileParser::topLevel()
{
    // The top level: "items" (read entry by entry), "retentionDays", and any
    // other plain member, in any order.
    if (m_where == Where::start) {
        space();
        if (!expect('{')) return Step::unusual;
        space();
    } else if (const auto step = afterMember()) {
        return *step;
    }
    for (;;) {
        QByteArrayView name;
        if (!key(name)) return Step::unusual;
        space();
        if (!expect(':')) return Step::unusual;
        space();
        if (name == "items") {
            if (m_sawItems || !expect('[')) return Step::unusual;
            m_sawItems = true;
            m_where = Where::inItems;
            m_firstItem = true;
            // Returns with the cursor just behind the bracket. Here `item` only tells next to go
            // on with the entries; none has been read yet.
            return Step::item;
        }
        if (name == "retentionDays") {
            double days = 0;
            if (m_sawRetention || !number(days) || std::trunc(days) != days) return Step::unusual;
            m_sawRetention = true;
            // Clamped while still a double, since converting one outside the range of int is
            // undefined. -5 becomes 0, while 7.5 was already refused above.
            m_retentionDays = int(std::clamp(days, 0.0, double(kMaximumRetentionDays)));
        } else if (!skipScalar()) {
            return Step::unusual;
        }
        if (const auto step = afterMember()) return *step;
    }
}

HistoryFileParser::Step HistoryFileParser::entry(HistoryItem &item)
{
    if (!expect('{')) return Step::unusual;
    // Filled here and moved to `item` at the end, so a failed entry leaves the caller's item as it
    // was.
    HistoryItem out;
    unsigned seen = 0;
    space();
    for (;;) {
        QByteArrayView name;
        if (!key(name)) return Step::unusual;
        space();
        if (!expect(':')) return Step::unusual;
        space();
        const Key which = keyOf(name);
        if (which != other) {
            // An id after createdAt takes `seen` from 1 to 5, and a second id then finds its bit
            // set. Unknown names are 0 and may repeat.
            if (seen & which) return Step::unusual;
            seen |= which;
        }
        // Null is taken only for optional fields, which keep their default. For an id it falls
        // through to string, which wants a quote and fails.
        const bool null = m_end - m_at >= 4 && std::memcmp(m_at, "null", 4) == 0;
        const bool optional = which == fileURL || which == pixelWidth || which == pixelHeight ||
                              which == durationSeconds || which == sourceFileName;
        if (null && optional) {
            m_at += 4;
        } else if (which == createdAt || which == id || which == kind) {
            QString text;
            if (!string(text)) return Step::unusual;
            if (which == createdAt) {
                auto date = plainDate(text);
                if (!date) date = historyDateFromText(text);
                if (!date) return Step::unusual;
                out.createdAt = *date;
            } else if (which == id) {
                if (!isUuidForm(text)) return Step::unusual;
                out.id = QUuid::fromString(text);
            } else {
                const auto k = captureKindFromRaw(text);
                if (!k) return Step::unusual;
                out.kind = *k;
            }
        } else if (which == fileName || which == sourceFileName || which == fileURL) {
            QString text;
            if (!string(text)) return Step::unusual;
            if (which == fileName) {
                out.fileName = std::move(text);
            } else if (which == sourceFileName) {
                out.sourceFileName = std::move(text);
            } else {
                auto path = plainFileURLPath(text);
                if (!path) path = generalFileURLPath(text);
                if (!path) return Step::unusual;
                out.fileURL = std::move(*path);
            }
        } else if (which == pixelWidth || which == pixelHeight || which == durationSeconds) {
            double value = 0;
            if (!number(value)) return Step::unusual;
            if (which == durationSeconds) {
                out.durationSeconds = value;
            } else {
                const auto n = jsontext::wholeNumber(QJsonValue(value), INT_MIN, INT_MAX);
                if (!n) return Step::unusual;
                (which == pixelWidth ? out.pixelWidth : out.pixelHeight) = int(*n);
            }
        } else if (!skipScalar()) {
            return Step::unusual;
        }
        space();
        if (m_at < m_end && *m_at == '}') {
            ++m_at;
            break;
        }
        // After the comma a key must follow, so a trailing comma before the brace fails in key.
        if (!expect(',')) return Step::unusual;
        space();
    }
    // The four required bits add up to 15. An entry without kind reaches 7 at most among them and
    // is refused.
    if ((seen & (createdAt | fileName | id | kind)) != (createdAt | fileName | id | kind)) return Step::unusual;
    item = std::move(out);
    return Step::item;
}

// Loops because a change of state yields no entry: opening or closing the array leads to another
// turn, and an empty array passes straight through to the end.
HistoryFileParser::Step HistoryFileParser::next(HistoryItem &item)
{
    for (;;) {
        if (m_where == Where::done) return Step::end;
        if (m_where != Where::inItems) {
            const Step step = topLevel();
            if (step != Step::item) return step;
            continue;
        }
        space();
        if (m_at < m_end && *m_at == ']') {
            ++m_at;
            m_where = Where::afterItems;
            continue;
        }
        // Every entry but the first needs a comma before it. A comma right before the closing
        // bracket fails in entry, which wants a brace.
        if (!m_firstItem && !expect(',')) return Step::unusual;
        space();
        const char *start = m_at;
        const Step step = entry(item);
        if (step == Step::item && m_firstItem) {
            // Assumes that the rest resembles the first entry. With 40,000 bytes left and a first
            // entry of 394, that is 40,000 / 400 + 1 = 101.
            m_estimate = (m_end - start) / std::max<qsizetype>(1, m_at - start + 6) + 1;
            m_firstItem = false;
        }
        return step;
    }
}
