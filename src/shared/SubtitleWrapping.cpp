/*
 * Measures text in grapheme clusters and uses that measure for two greedy fills: words into lines,
 * and timed words into cues. The cue builder cleans and sorts the words, then walks them once with
 * one open group, closing it into a cue when the next word would break a limit. The finished cues
 * pass through sortAndMerge.
 */
#include "shared/SubtitleWrapping.h"

#include "shared/SubtitleProject.h"

#include <QTextBoundaryFinder>
#include <algorithm>

qsizetype graphemeCount(const QString &text)
{
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QStringList wrapSubtitleLines(const QString &text, int maxLength)
{
    const qsizetype limit = std::max(maxLength, 8);
    QStringList lines;
    QString line;
    qsizetype lineLength = 0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype wordLength = graphemeCount(word);
        if (line.isEmpty()) {
            line = word;
            // The joining space counts: at limit 10, a line of 4 takes a word of 5 but not one of
            // 6.
            lineLength = wordLength;
        } else if (lineLength + 1 + wordLength <= limit) {
            line += QLatin1Char(' ') + word;
            lineLength += 1 + wordLength;
        } else {
            lines.append(line);
            line = word;
            lineLength = wordLength;
        }
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

std::vector<SubtitleCue> SubtitleProject::cuesFromWords(const std::vector<TimedWord> &input, int maxLength,
                                                        double maxGap, double maxSpan)
{
    std::vector<TimedWord> words;
    for (TimedWord w : input) {
        if (w.time < 0) w.time = 0;
        if (w.duration < 0.05) w.duration = 0.05;
        w.text = w.text.trimmed();
        if (!w.text.isEmpty()) words.push_back(std::move(w));
    }
    // Stable, so words with equal times keep their input order.
    std::stable_sort(words.begin(), words.end(), [](const TimedWord &a, const TimedWord &b) { return a.time < b.time; });
    if (words.empty()) return {};

    std::vector<SubtitleCue> cues;
    double groupStart = 0, groupEnd = 0;
    QStringList texts;
    const auto close = [&] {
        const QString text = texts.join(QLatin1Char(' ')).trimmed();
        if (text.isEmpty()) return;
        // A cue lasts at least 0.4 s: a lone 0.05 s word at 3.0 gives 3.0 to 3.4.
        SubtitleCue c{QUuid::createUuid(), groupStart < 0 ? 0 : groupStart, std::max(groupEnd, groupStart + 0.4), text};
        if (c.end < c.start) c.end = c.start;
        cues.push_back(std::move(c));
    };
    const auto open = [&](const TimedWord &w) {
        groupStart = w.time;
        groupEnd = w.time + w.duration;
        texts = QStringList{w.text};
    };
    open(words.front());
    for (size_t i = 1; i < words.size(); ++i) {
        const TimedWord &w = words[i];
        const double end = w.time + w.duration;
        const QString candidate = texts.join(QLatin1Char(' ')) + QLatin1Char(' ') + w.text;
        // Only additions are tested, so a single word beyond maxLength or maxSpan still forms its
        // own group. With maxGap 0.5, a group ending at 2.0 can take a word at 2.5 but not one at
        // 2.6.
        if (end - groupStart > maxSpan || w.time - groupEnd > maxGap || graphemeCount(candidate) > maxLength) {
            close();
            open(w);
        } else {
            texts.append(w.text);
            // A word can end before an earlier, longer one does, so the end must not move back.
            groupEnd = std::max(groupEnd, end);
        }
    }
    close();
    return sortAndMerge(cues, 0.05);
}
