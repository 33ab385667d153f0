/*
 * Turns a pending delete request into the alert's wording and button identifier, choosing between
 * one item and a set of ids by what the variant holds.
 */
#include "app/pages/HistoryDeleteConfirmation.h"

// A single item yields a set of one id, so callers can delete both kinds of request alike.
QSet<QUuid> HistoryConfirm::ids() const
{
    if (const auto *item = std::get_if<HistoryItem>(&target)) return {item->id};
    return std::get<QSet<QUuid>>(target);
}

namespace HistoryDeleteConfirmation {

QString title(const std::optional<HistoryConfirm> &confirm)
{
    if (!confirm) return QStringLiteral("Delete?");
    if (const auto *item = std::get_if<HistoryItem>(&confirm->target))
        return QStringLiteral("Delete “") + item->fileName + QStringLiteral("”?");
    const auto n = std::get<QSet<QUuid>>(confirm->target).size();
    // One id gives "Delete 1 selected item?", three give "Delete 3 selected items?".
    return QStringLiteral("Delete %1 selected item%2?").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
}

QString destructiveTitle(const std::optional<HistoryConfirm> &confirm)
{
    // isSingle() must be ruled out first, as std::get below throws on the other alternative.
    if (!confirm || confirm->isSingle()) return QStringLiteral("Delete");
    return QStringLiteral("Delete %1").arg(std::get<QSet<QUuid>>(confirm->target).size());
}

QString destructiveIdentifier(const std::optional<HistoryConfirm> &confirm)
{
    if (!confirm || confirm->isSingle()) return QStringLiteral("historyDeleteConfirm");
    return QStringLiteral("historyBulkDeleteConfirm");
}

QString message()
{
    return QStringLiteral("Moves the file(s) and any companion webcam or PiP data to the Trash and removes them from "
                          "History.");
}

}  // namespace HistoryDeleteConfirmation
