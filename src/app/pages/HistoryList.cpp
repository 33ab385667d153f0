#include "app/pages/HistoryList.h"

#include "app/pages/HistoryRow.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <map>
#include <memory>

namespace {
constexpr int kInset = 20;
constexpr int kSpacing = 10;

bool holdsFocus(const QWidget *row)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == row || row->isAncestorOf(focus));
}

// More spare rows of one shape than a screen could ever need are deleted.
constexpr qsizetype kSparePerShape = 24;
}  // namespace

HistoryList::HistoryList(RowFactory makeRow, QWidget *parent) : QAbstractScrollArea(parent), m_makeRow(std::move(makeRow))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
}

int HistoryList::rowHeight(const HistoryItem &item)
{
    int &cached = item.sourceFileName ? m_withSourceHeight : m_plainHeight;
    if (cached == 0) {
        // A row measured once per shape; the fonts are fixed, so are the heights.
        std::unique_ptr<HistoryRow> probe(m_makeRow(item, nullptr, nullptr));
        probe->ensurePolished();
        cached = std::max(probe->sizeHint().height(), probe->minimumSizeHint().height());
    }
    return cached;
}

void HistoryList::setItems(const QList<HistoryItem> &items)
{
    m_items = items;
    m_tops.resize(size_t(items.size()));
    m_heights.resize(size_t(items.size()));
    // One pass of plain arithmetic and a look-up among the few rows that
    // exist: a long history is laid out without a widget or an index of its own.
    QSet<HistoryRow *> unchanged;
    int y = kInset;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const HistoryItem &item = items[i];
        m_tops[size_t(i)] = y;
        m_heights[size_t(i)] = rowHeight(item);
        y += m_heights[size_t(i)] + kSpacing;
        if (const auto row = m_rows.constFind(item.id); row != m_rows.cend() && (*row)->item() == item)
            unchanged.insert(*row);
    }
    m_contentHeight = items.isEmpty() ? 0 : y - kSpacing + kInset;

    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (unchanged.contains(*it)) {
            ++it;
            continue;
        }
        retire(*it);
        it = m_rows.erase(it);
    }
    updateScrollRange();
    placeRows();
}

HistoryRow *HistoryList::rowFor(const HistoryItem &item)
{
    QList<HistoryRow *> &spare = m_spare[HistoryRow::shapeKey(item)];
    return m_makeRow(item, viewport(), spare.isEmpty() ? nullptr : spare.takeLast());
}

void HistoryList::retire(HistoryRow *row)
{
    row->hide();
    QList<HistoryRow *> &spare = m_spare[HistoryRow::shapeKey(row->item())];
    if (spare.size() < kSparePerShape) spare << row;
    else row->deleteLater();  // later, not now: its click may be what led here
}

QList<HistoryRow *> HistoryList::rows() const
{
    // Every row stands where its entry is in the list: their order is the list's.
    QList<HistoryRow *> list(m_rows.cbegin(), m_rows.cend());
    std::sort(list.begin(), list.end(), [](const HistoryRow *a, const HistoryRow *b) { return a->y() < b->y(); });
    return list;
}

QRect HistoryList::contentRect(int index) const
{
    if (index < 0 || index >= m_items.size()) return {};
    return QRect(kInset, m_tops[size_t(index)], std::max(0, viewport()->width() - 2 * kInset), m_heights[size_t(index)]);
}

int HistoryList::indexAt(int contentY) const
{
    if (m_items.isEmpty()) return -1;
    // The last row whose top is at or above the line.
    auto it = std::upper_bound(m_tops.begin(), m_tops.end(), contentY);
    return std::max(0, int(it - m_tops.begin()) - 1);
}

void HistoryList::ensureVisible(const QUuid &id)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id != id) continue;
        const QRect rect = contentRect(int(i));
        QScrollBar *bar = verticalScrollBar();
        const int height = viewport()->height();
        if (rect.top() - kSpacing < bar->value()) bar->setValue(rect.top() - kSpacing);
        else if (rect.bottom() + kSpacing > bar->value() + height) bar->setValue(rect.bottom() + kSpacing - height + 1);
        return;
    }
}

void HistoryList::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    bar->setPageStep(height);
    bar->setRange(0, std::max(0, m_contentHeight - height));
}

void HistoryList::placeRows()
{
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Half a screen made ahead on either side, so keyboard focus and small
    // scrolls always find the next row built.
    const int ahead = std::max(height / 2, 200);
    std::map<int, HistoryRow *> wanted;
    bool made = false;
    if (!m_items.isEmpty()) {
        const int first = indexAt(scroll - ahead);
        const int last = indexAt(scroll + height + ahead);
        for (int i = first; i <= last; ++i) {
            const HistoryItem &item = m_items[i];
            HistoryRow *&row = m_rows[item.id];
            if (!row) {
                row = rowFor(item);
                made = true;
            }
            wanted.emplace(i, row);
        }
    }
    QHash<HistoryRow *, int> indexOf;
    for (const auto &[index, row] : wanted) indexOf.insert(row, index);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        HistoryRow *row = *it;
        if (indexOf.contains(row) || holdsFocus(row)) {
            ++it;
            continue;
        }
        retire(row);
        it = m_rows.erase(it);
    }
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        HistoryRow *row = *it;
        int index = indexOf.value(row, -1);
        // Only the focused row can lie outside the built range.
        for (qsizetype i = 0; index < 0 && i < m_items.size(); ++i)
            if (m_items[i].id == it.key()) index = int(i);
        row->setGeometry(contentRect(index).translated(0, -scroll));
        if (!row->isVisible()) row->show();
    }
    if (made) {
        // Rows made later join the end of the focus chain; put them back in list order.
        HistoryRow *previous = nullptr;
        for (const auto &[index, row] : wanted) {
            if (previous) QWidget::setTabOrder(previous->openButton(), row->checkboxButton());
            QWidget::setTabOrder(row->checkboxButton(), row->openButton());
            previous = row;
        }
    }
}

void HistoryList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    placeRows();
}

void HistoryList::scrollContentsBy(int, int) { placeRows(); }
