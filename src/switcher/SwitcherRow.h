#pragma once
#include "switcher/SwitcherTile.h"

class QLabel;

// One entry of the list: a small preview, the title and application, and
// the close button or the mark number.
class WindowPeekRow : public QWidget {
    Q_OBJECT
public:
    WindowPeekRow(WindowPeekController *controller, QWidget *parent = nullptr);
    void setState(const WindowPeekItemState &state);
    const WindowPeekItemState &state() const { return m_state; }
    // The height of every row: the preview or both text lines, padded.
    static int rowHeight();
    // Where the title and application lines are drawn.
    QRect titleRect() const;
    QRect ownerRect() const;
    static constexpr int kPreviewWidth = 52;
    static constexpr int kPreviewHeight = 34;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Preview;
    WindowPeekController *m_controller;
    WindowPeekItemState m_state;
    Preview *m_preview = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_mark = nullptr;
};
