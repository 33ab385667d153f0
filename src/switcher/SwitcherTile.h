#pragma once
#include "switcher/WindowPeekEntry.h"
#include "switcher/WindowPeekEnums.h"

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QWidget>

class QLabel;
class QToolButton;
class WindowPeekController;

// What one tile or row shows, read afresh from the controller and the
// session every time the panel is rebuilt; the items keep nothing else.
struct WindowPeekItemState {
    WindowPeekEntry entry;
    int index = 0;
    bool selected = false;
    bool marked = false;
    int markNumber = 0;  // 1-based place in the marking order; 0 when unmarked
    bool arranging = false;
    WindowPeekStyle style = WindowPeekStyle::thumbnails;
    QSizeF tileSize;
    QImage picture;            // the cached picture, if any
    bool usablePicture = false;  // a picture that is not blank
    QImage icon;
    bool windowControls = true;

    // "marked 2", "unmarked", "window preview" or "loading preview".
    QString accessibleValue() const;
};

namespace windowpeekitem {
// The colours the items draw with.
QColor accent();
QColor primary(int alphaPercent);
QColor secondaryText();
// The close or minimise button of an item: a plain glyph button.
QToolButton *makeWindowButton(QWidget *parent, bool close, const QString &entryID);
// The numbered badge of an item marked for arranging.
QLabel *makeMarkBadge(QWidget *parent, const QString &entryID);
// Height of the preview area of a grid tile in a style.
double previewHeight(WindowPeekStyle style, double tileHeight);
}  // namespace windowpeekitem

// One entry of the grid: the window's picture (or its icon), its title and
// application, a selection and mark look, and the window buttons.
class WindowPeekTile : public QWidget {
    Q_OBJECT
public:
    WindowPeekTile(WindowPeekController *controller, QWidget *parent = nullptr);
    void setState(const WindowPeekItemState &state);
    const WindowPeekItemState &state() const { return m_state; }
    // The tile's outer size: the column width plus its 6 pt padding each
    // side, high enough for the preview and both caption lines.
    static QSize sizeFor(const QSizeF &tileSize, WindowPeekStyle style);
    // Where the caption's title and application lines are drawn.
    QRect titleRect() const;
    QRect ownerRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Preview;
    int captionLeft() const;
    WindowPeekController *m_controller;
    WindowPeekItemState m_state;
    Preview *m_preview = nullptr;
    QToolButton *m_close = nullptr;
    QToolButton *m_minimize = nullptr;
    QLabel *m_mark = nullptr;
};
