#pragma once
#include "history/HistoryItem.h"

#include <QList>
#include <QWidget>
#include <functional>

class AppState;
class CaptureThumbnail;
class QLabel;
class QMenu;
class QPushButton;

// One entry of the History list: a check box and a wide button that opens
// the capture, with a context menu. Decides nothing itself.
class HistoryRow : public QWidget {
    Q_OBJECT
public:
    HistoryRow(AppState &state, HistoryItem item, bool isSelected, bool isFocused, std::function<void()> onToggleSelect,
               std::function<void()> onOpen, std::function<void()> onRequestDelete, QWidget *parent = nullptr);

    const HistoryItem &item() const { return m_item; }
    // Rows of the same shape are made of the same widgets, so one can show
    // another entry of that shape by `rebind`, instead of being made anew.
    static QString shapeKey(const HistoryItem &item);
    void rebind(HistoryItem item, bool isSelected, bool isFocused, std::function<void()> onToggleSelect,
                std::function<void()> onOpen, std::function<void()> onRequestDelete);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setFocused(bool focused);

    // The texts of the facts line after the optional badge, in order.
    static QStringList factTexts(const HistoryItem &item);
    static QString accessibilitySummary(const HistoryItem &item, bool isSelected);
    static QString dateText(const QDateTime &date);

    // The context menu as it is built when the user asks for it.
    QMenu *buildContextMenu(QWidget *parent);
    QPushButton *openButton() const { return m_open; }
    QPushButton *checkboxButton() const { return m_checkbox; }

signals:
    // Keyboard focus entered (true) or left (false) the row.
    void focusChanged(bool focused);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    void fillTexts();

    AppState &m_state;
    HistoryItem m_item;
    bool m_selected;
    bool m_focused;
    std::function<void()> m_onToggleSelect;
    std::function<void()> m_onOpen;
    std::function<void()> m_onRequestDelete;
    QPushButton *m_checkbox = nullptr;
    QPushButton *m_open = nullptr;
    CaptureThumbnail *m_thumbnail = nullptr;
    QLabel *m_name = nullptr;
    QList<QLabel *> m_facts;
    QLabel *m_source = nullptr;
};
