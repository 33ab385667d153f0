/*
 * Turns the gap between two moments into a phrase by taking the largest unit that fits at least
 * once and dropping the remainder.
 */
#include "updates/RelativeTime.h"

#include <array>
#include <cstdlib>

namespace updates {

QString relativeDateText(const QDateTime &date, const QDateTime &now)
{
    const qint64 delta = now.toSecsSinceEpoch() - date.toSecsSinceEpoch();
    const qint64 seconds = std::llabs(delta);
    struct Unit {
        qint64 seconds;
        const char *singular;
        const char *plural;
    };
    // Kept from largest to smallest, because the loop stops at the first unit that fits. Months
    // are a flat 30 days and years 365, so 45 days reads "1 month".
    static constexpr std::array<Unit, 7> units{{{365 * 86400, "year", "years"},
                                                {30 * 86400, "month", "months"},
                                                {7 * 86400, "week", "weeks"},
                                                {86400, "day", "days"},
                                                {3600, "hour", "hours"},
                                                {60, "minute", "minutes"},
                                                {1, "second", "seconds"}}};
    // Under one second no unit fits, and these starting values give "0 seconds".
    qint64 count = 0;
    const Unit *unit = &units.back();
    for (const Unit &u : units) {
        if (seconds >= u.seconds) {
            count = seconds / u.seconds;
            unit = &u;
            break;
        }
    }
    const QString phrase =
        QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? unit->singular : unit->plural));
    // Equal moments count as future, hence "in 0 seconds".
    return delta > 0 ? phrase + QStringLiteral(" ago") : QStringLiteral("in ") + phrase;
}

}  // namespace updates
