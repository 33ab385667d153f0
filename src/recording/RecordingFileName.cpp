/*
 * Builds the name of a new recording from a template and a moment, then looks for one whose stem
 * is used neither by something in the folder nor by a recording the caller lists. The same test
 * serves the plain name and its numbered variants. Recordings without a file yet must come in
 * through `taken`, as the folder can't show them.
 */
#include "recording/RecordingFileName.h"

#include "capture/CaptureFolders.h"
#include "shared/FilenameTemplate.h"
#include "shared/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString recordingFileName(const QString &pattern, const QDateTime &moment)
{
    QString name = FilenameTemplate::sanitizedFileName(FilenameTemplate::expand(pattern, moment, std::nullopt));
    const QString suffix = QFileInfo(name).suffix();
    // Only a tail that looks like an extension is cut: "Clip.mov" becomes "Clip", while "Take
    // 10.30" keeps its ".30" because a digit follows the dot.
    if (!suffix.isEmpty() && suffix.size() <= 5 && suffix.at(0).isLetter() && !suffix.contains(QLatin1Char(' ')))
        name.chop(suffix.size() + 1);
    if (name.isEmpty()) name = QStringLiteral("Vellumark");
    return name + QStringLiteral(".mp4");
}

bool stemTaken(const QString &folder, const QString &path)
{
    // Sidecars ("-webcam.mp4", "-pip.json", …) are found by stem alone, so a
    // "clip.mov" beside a new "clip.mp4" would share them: any file with
    // this stem and some extension takes the name.
    const QString stem = QFileInfo(path).completeBaseName();
    const QDir dir(folder);
    if (QFileInfo::exists(path) || QFileInfo::exists(dir.filePath(stem))) return true;
    QString escaped = stem;
    // entryList() reads wildcards, so these characters are bracketed to stand for themselves:
    // "a*b" becomes "a[*]b". The opening bracket goes first, or the brackets added for the others
    // would be wrapped too.
    for (const QChar c : {QLatin1Char('['), QLatin1Char('*'), QLatin1Char('?')})
        escaped.replace(c, QStringLiteral("[") + c + QStringLiteral("]"));
    // The wildcard is too wide: "clip.*" also lists "clip.v2.mp4", whose stem is "clip.v2". The
    // expression allows one extension only.
    return !dir.entryList({escaped + QStringLiteral(".*")}, QDir::Files | QDir::System | QDir::Hidden | QDir::Dirs |
                                                                QDir::NoDotAndDotDot)
                .filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(stem) +
                                           QStringLiteral("\\.[^.]*$")))
                .isEmpty();
}

QString recordingOutputPath(const QString &folder, const QString &pattern, const QDateTime &moment,
                            const QStringList &taken)
{
    auto free = [&](const QString &path) {
        const QString stem = QFileInfo(path).completeBaseName();
        for (const QString &t : taken)
            if (QFileInfo(t).completeBaseName() == stem) return false;
        return !stemTaken(folder, path);
    };
    const QString first = QDir(folder).filePath(recordingFileName(pattern, moment));
    if (free(first)) return first;
    // The plain name counts as the first, so numbering starts at 2.
    for (int n = 2; n <= 10000; ++n) {
        const QString candidate = fileops::numberedPath(first, n);
        if (free(candidate)) return candidate;
    }
    return uniqueFileURL(first);
}
