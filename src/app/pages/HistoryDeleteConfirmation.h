#pragma once
#include "history/HistoryItem.h"

#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>
#include <variant>

// A pending request to delete from the History page: one item (a copy taken
// when asked) or the selection (a copy of the ids).
struct HistoryConfirm {
    std::variant<HistoryItem, QSet<QUuid>> target;

    static HistoryConfirm single(const HistoryItem &item) { return {item}; }
    static HistoryConfirm bulk(const QSet<QUuid> &ids) { return {ids}; }
    bool isSingle() const { return std::holds_alternative<HistoryItem>(target); }
    QSet<QUuid> ids() const;
};

// The confirmation alert's texts for a pending request (none while it goes away).
namespace HistoryDeleteConfirmation {
QString title(const std::optional<HistoryConfirm> &confirm);
QString destructiveTitle(const std::optional<HistoryConfirm> &confirm);
QString destructiveIdentifier(const std::optional<HistoryConfirm> &confirm);
QString message();
}  // namespace HistoryDeleteConfirmation
