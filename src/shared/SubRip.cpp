#include "shared/SubtitleProject.h"
#include "shared/SubtitleWrapping.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace {

// Times beyond this (about eleven years) are not read and not written: the
// milliseconds of anything larger no longer fit the text form's purpose, and
// NaN or infinities can't be written at all.
constexpr double kLongestTime = 360000000.0;

bool writableTime(double t) { return std::isfinite(t) && std::abs(t) <= kLongestTime; }

// A line that holds nothing but spaces and tabs.
const QRegularExpression blankLine(QStringLiteral("^[ \\t]*$"));

}  // namespace

QString formatSRTTimestamp(double t)
{
    if (!(t > 0)) return QStringLiteral("00:00:00,000");  // also NaN
    const double rounded = std::round(std::min(t, kLongestTime) * 1000.0);  // halves away from zero
    const long long ms = static_cast<long long>(rounded);
    if (ms <= 0) return QStringLiteral("00:00:00,000");
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
}

std::optional<double> parseSRTTimestamp(const QString &input)
{
    QString text = input.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 3) return std::nullopt;
    // Plain decimal numbers only: an optional sign, digits, an optional
    // fraction. Exponents and "inf"/"nan" are refused.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    double value[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (pieces[i].size() > 64 || !decimal.match(pieces[i]).hasMatch()) return std::nullopt;
        bool ok = false;
        value[i] = pieces[i].toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    const double seconds = value[0] * 3600 + value[1] * 60 + value[2];
    if (!writableTime(seconds)) return std::nullopt;
    return seconds;
}

QString SubtitleProject::decodeSRTBytes(const QByteArray &bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

std::optional<QString> SubtitleProject::readSRTBytes(const QByteArray &bytes)
{
    const auto strict = [](QStringConverter::Encoding encoding, const QByteArray &data) -> std::optional<QString> {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(data);
        if (decoder.hasError()) return std::nullopt;
        // Qt lets a lone surrogate through; such text isn't UTF-16.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (text[i].isSurrogate()) return std::nullopt;
        }
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    };
    const auto marked = QStringConverter::encodingForData(bytes);
    if (marked && (*marked == QStringConverter::Utf16LE || *marked == QStringConverter::Utf16BE)) {
        if (bytes.size() % 2 != 0) return std::nullopt;
        return strict(*marked, bytes);
    }
    if (auto text = strict(QStringConverter::Utf8, bytes)) return text;
    if (bytes.size() % 2 != 0) return std::nullopt;
    return strict(QStringConverter::Utf16LE, bytes);
}

std::vector<SubtitleCue> SubtitleProject::parseSRT(const QString &input)
{
    QString text = input;
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    std::vector<SubtitleCue> cues;
    for (const QString &block : text.split(QStringLiteral("\n\n"))) {
        QStringList lines;
        for (const QString &line : block.split(QLatin1Char('\n')))
            if (!blankLine.match(line).hasMatch()) lines.append(line);
        if (lines.size() < 2) continue;
        qsizetype timing = -1;
        if (lines[0].contains(QStringLiteral("-->")))
            timing = 0;
        else if (lines.size() > 2 && lines[1].contains(QStringLiteral("-->")))
            timing = 1;
        if (timing < 0) continue;
        const QStringList parts = lines[timing].split(QStringLiteral("-->"));
        if (parts.size() != 2) continue;
        const auto start = parseSRTTimestamp(parts[0]);
        const auto end = parseSRTTimestamp(parts[1]);
        if (!start || !end) continue;
        const QString body = lines.mid(timing + 1).join(QLatin1Char('\n')).trimmed();
        if (body.isEmpty()) continue;
        SubtitleCue cue{QUuid::createUuid(), *start < 0 ? 0 : *start, 0, body};
        cue.end = *end < cue.start ? cue.start : *end;
        cues.push_back(std::move(cue));
    }
    return sortAndMerge(cues, 0.01);
}

QString SubtitleProject::srtText(const std::vector<SubtitleCue> &input)
{
    std::vector<SubtitleCue> cues;
    for (const SubtitleCue &c : input)
        if (writableTime(c.start) && writableTime(c.end)) cues.push_back(c);
    std::stable_sort(cues.begin(), cues.end(), [](const SubtitleCue &a, const SubtitleCue &b) { return a.start < b.start; });
    QStringList blocks;
    for (size_t i = 0; i < cues.size(); ++i) {
        const SubtitleCue &c = cues[i];
        // A line break standing alone between spaces can land at a wrap and
        // make an empty line, which would end the block early and turn the
        // rest of the caption into blocks of its own: such lines are left out
        // (the reader drops blank lines anyway).
        QStringList lines;
        for (const QString &line : wrapSubtitleLines(c.text, 42).join(QLatin1Char('\n')).split(QLatin1Char('\n')))
            if (!blankLine.match(line).hasMatch()) lines.append(line);
        blocks.append(QString::number(i + 1) + QLatin1Char('\n') + formatSRTTimestamp(c.start) +
                      QStringLiteral(" --> ") + formatSRTTimestamp(c.end) + QLatin1Char('\n') +
                      lines.join(QLatin1Char('\n')));
    }
    if (blocks.isEmpty()) return {};
    return blocks.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}
