#pragma once
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class WindowPeekController;
class WindowPeekView;
struct WindowPeekKeyPress;

// The switcher's floating window: frameless, above every other window, on
// every desktop, left out of the taskbar and the pager. It takes keys and
// typing while shown and never becomes the application's main window.
// Translucent only where a compositing manager blends it; opaque elsewhere.
class WindowPeekPanel : public QWidget {
    Q_OBJECT
public:
    WindowPeekPanel(WindowPeekController *controller, const QSizeF &maxPanel);
    ~WindowPeekPanel() override;

    // Root pixels of the frame (origin top-left).
    void placeAt(const QRectF &pixelFrame);
    void showPanel();
    // A key the switcher let through goes to the panel's focused control.
    void forwardKey(const WindowPeekKeyPress &key);
    // The panel's size in the units the layout works in.
    QSizeF panelSizeInPoints() const;
    WindowPeekView *view() const { return m_view; }
    bool isTranslucent() const { return m_translucent; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    WindowPeekController *m_controller;
    WindowPeekView *m_view = nullptr;
    bool m_translucent = false;
    QRectF m_pixelFrame;
};
