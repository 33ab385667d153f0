/*
 * Turns the counts of one clean-up pass into a line of text for the user, joining up to three
 * sentences with spaces: files deleted, files moved to the Trash and files kept.
 */
#include "history/HousekeepingReport.h"

#include <QStringList>

namespace {

QString sizeText(int64_t bytes)
{
    // KB are whole and rounded down, so 2047 bytes read "1 KB"; from 1048576 bytes on there is one
    // decimal, so 1572864 reads "1.5 MB".
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(bytes / 1024) + QStringLiteral(" KB");
    return QString::asprintf("%.1f MB", static_cast<double>(bytes) / 1048576.0);
}

}  // namespace

QString HousekeepingReport::summary() const
{
    const bool nothingDone = expiredEntries < 1 && missingEntries < 1 && deletedFiles < 1 && trashedFiles < 1;
    if (nothingDone && keptFiles < 1) return QStringLiteral("Nothing to clean up.");
    QStringList parts;
    // Left out when files only went to the Trash, which would otherwise read "Cleaned 0 files"
    // beside the move. If only entries were removed, it does appear, as "Cleaned 0 files (0 B)."
    if (!nothingDone && !(deletedFiles < 1 && trashedFiles != 0)) {
        parts << QStringLiteral("Cleaned ") + QString::number(deletedFiles) + QStringLiteral(" file")
                     + (deletedFiles == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" (")
                     + sizeText(deletedBytes) + QStringLiteral(").");
    }
    if (trashedFiles > 0) {
        parts << QStringLiteral("Moved ") + QString::number(trashedFiles) + QStringLiteral(" expired file")
                     + (trashedFiles == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" to the Trash.");
    }
    // A failure is said, not hidden behind "Nothing to clean up."
    if (keptFiles > 0) {
        parts << QStringLiteral("Kept ") + QString::number(keptFiles) + QStringLiteral(" expired file")
                     + (keptFiles == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" that couldn’t be moved to the Trash.");
    }
    return parts.join(QLatin1Char(' '));
}
