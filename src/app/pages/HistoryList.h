#pragma once
#include "history/HistoryItem.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QUuid>
#include <functional>
#include <vector>

class HistoryRow;

// The scrolling list of History rows. Only the rows in and near the visible
// part exist as widgets, so a history of many thousands of entries opens and
// scrolls as quickly as a short one, and thumbnails of rows far off screen
// are not kept. The row holding keyboard focus is kept while it is scrolled
// away, so focus never jumps to another entry.
class HistoryList : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Makes the row of an entry, or, given a spare row of the entry's shape,
    // rebinds that one to it and returns it.
    using RowFactory = std::function<HistoryRow *(const HistoryItem &item, QWidget *parent, HistoryRow *spare)>;

    explicit HistoryList(RowFactory makeRow, QWidget *parent = nullptr);

    // Rows whose entry is unchanged are kept; the others are made afresh.
    void setItems(const QList<HistoryItem> &items);
    const QList<HistoryItem> &items() const { return m_items; }
    // The rows that exist now, in list order.
    QList<HistoryRow *> rows() const;
    // Scrolls as little as needed to show the entry's whole row.
    void ensureVisible(const QUuid &id);
    // The row's rectangle in content coordinates (top of the list = 0).
    QRect contentRect(int index) const;
    int contentHeight() const { return m_contentHeight; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int rowHeight(const HistoryItem &item);
    void relayout();
    void updateScrollRange();
    void placeRows();
    int indexAt(int contentY) const;
    HistoryRow *rowFor(const HistoryItem &item);
    void retire(HistoryRow *row);

    RowFactory m_makeRow;
    QList<HistoryItem> m_items;
    std::vector<int> m_tops;
    std::vector<int> m_heights;
    int m_contentHeight = 0;
    QHash<QUuid, HistoryRow *> m_rows;
    // Hidden rows kept for reuse, by shape: scrolling rebinds them instead of
    // making and polishing new widgets for every row that comes into view.
    QHash<QString, QList<HistoryRow *>> m_spare;
    // Row heights only differ by whether the entry shows its source line.
    int m_plainHeight = 0;
    int m_withSourceHeight = 0;
};
