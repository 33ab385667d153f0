#pragma once
#include <QString>
#include <QStringList>

// One recognised word of a transcript.
struct TimedWord {
    double time = 0;
    double duration = 0;
    QString text;
};

// Lengths in user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString &text);

// Greedy wrapping at spaces only; a word longer than the limit (at least 8)
// stands on its own line, never split.
QStringList wrapSubtitleLines(const QString &text, int maxLength);
