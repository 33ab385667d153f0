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
// A panel whose keys all come through a keyboard grab (`holdsKeyboard`)
// needs nothing of the window manager: it is mapped by the display server
// alone, at once however many windows the manager is busy with.
class WindowPeekPanel : public QWidget {
    Q_OBJECT
public:
    WindowPeekPanel(WindowPeekController *controller, const QSizeF &maxPanel, bool holdsKeyboard = false);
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
    bool holdsKeyboard() const { return m_holdsKeyboard; }
    // On screen: the display server has shown the window at least once.
    bool wasExposed() const { return m_exposed; }

signals:
    // The first time the window is on screen.
    void exposed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowPeekController *m_controller;
    WindowPeekView *m_view = nullptr;
    bool m_translucent = false;
    bool m_holdsKeyboard = false;
    bool m_exposed = false;
    QRectF m_pixelFrame;
};
