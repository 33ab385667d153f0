#pragma once
#include "switcher/WindowPeekArrange.h"
#include "switcher/SwitcherTile.h"
#include "switcher/WindowPeekLayout.h"

#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QProgressBar;
class WindowPeekController;
class WindowPeekSearchField;

// The content of the switcher panel: a rounded card with a header (title,
// search field or marked count, the window count, Arrange and Close), the
// arrange toolbar while arranging, the windows as a grid of tiles or a list
// of rows, and a footer with a key hint and the style's name. It holds no
// state of its own: every change the controller announces rebuilds it from
// the session, and every control calls a controller operation.
class WindowPeekView : public QWidget {
    Q_OBJECT
public:
    WindowPeekView(WindowPeekController *controller, const QSizeF &maxPanel, QWidget *parent = nullptr);

    void refresh();
    bool translucent() const { return m_translucent; }
    void setTranslucent(bool on) { m_translucent = on; }
    WindowPeekSearchField *searchField() const { return m_search; }
    // The size the card takes for the current session: the layout's panel,
    // with the height the toolkit's header and footer really take.
    QSize cardSize() const;
    // The tile or row of the entry at this place in the filtered list; none
    // while it has not been scrolled near enough to be made.
    QWidget *itemWidget(int index) const;

signals:
    void cardSizeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildHeader();
    void buildToolbar();
    void refreshToolbar();
    void refreshItems(const WindowPeekLayout &layout);
    QRect itemRect(int index) const;
    WindowPeekItemState itemState(int index) const;
    void applyState(int index);
    void buildVisibleItems();
    void showPicture(uint32_t windowID);
    QPushButton *makePresetButton(WindowPeekArrangePreset preset);

    WindowPeekController *m_controller;
    QSizeF m_maxPanel;
    bool m_translucent = false;
    QProgressBar *m_progress = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_title = nullptr;
    WindowPeekSearchField *m_search = nullptr;
    QLabel *m_arrangeCount = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_arrangeToggle = nullptr;
    QPushButton *m_close = nullptr;
    QWidget *m_toolbar = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_clear = nullptr;
    std::vector<std::pair<WindowPeekArrangePreset, QPushButton *>> m_presets;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_items = nullptr;
    QLabel *m_help = nullptr;
    QLabel *m_styleLabel = nullptr;
    QLayout *m_headerRow = nullptr;
    QLayout *m_footerRow = nullptr;
    // What the items were last built for; a change of it builds them anew.
    QStringList m_builtIDs;
    QString m_builtShape;
    // One per filtered entry; made only once it comes near the visible part
    // of the list, so a showing of hundreds of windows maps at once.
    std::vector<QWidget *> m_itemWidgets;
    struct ItemGrid {
        bool list = false;
        bool horizontal = false;
        int columns = 1;
        QSize item;
        QSizeF tileSize;
    } m_grid;
    bool m_windowControls = true;
};
