/*
 * Gives a window its label and its text key; owner 4120 with window 77 becomes "4120-77".
 */
#include "switcher/WindowPeekEntry.h"

QString WindowPeekEntry::displayTitle() const
{
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? ownerName : trimmed;
}

QString WindowPeekEntry::makeID(int32_t ownerPID, uint32_t windowID)
{
    return QString::number(ownerPID) + QLatin1Char('-') + QString::number(windowID);
}
