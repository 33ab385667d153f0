#pragma once
#include <QDateTime>
#include <QString>

namespace updates {

// A moment told relative to now in full words, the largest whole unit that
// fits: "2 hours ago", "1 day ago", "in 3 minutes", "in 0 seconds".
QString relativeDateText(const QDateTime &date, const QDateTime &now);

}  // namespace updates
