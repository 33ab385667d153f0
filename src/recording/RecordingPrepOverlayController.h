#pragma once
#include "platform/Displays.h"
#include "recording/RecordingOverlayWindow.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class GlobalInputMonitor;
struct GlobalKeyEvent;
class QTimer;

// One countdown window: the title, the seconds left and "Press Esc to
// cancel", with the region to be recorded framed in red. It counts down
// once a second and calls onFinished once when the count is over; held, it
// says "Starting…" once the count is over, until it is released.
class RecordingPrepOverlayView : public QWidget {
    Q_OBJECT
public:
    // `highlight` is in the window's own coordinates, origin top-left.
    RecordingPrepOverlayView(const QString &message, int initialCountdown, std::optional<QRectF> highlight,
                             recordingoverlay::Blend blend, std::function<void()> onFinished);
    const QString &message() const { return m_message; }
    int remaining() const { return m_remaining; }
    const std::optional<QRectF> &highlight() const { return m_highlight; }
    recordingoverlay::Blend blend() const { return m_blend; }
    // Where the title and count are drawn.
    QRect cardRect() const;
    // The red frame: the highlight, or the window inset by 8.
    QRectF frameRect() const;
    // Stops the count for good: onFinished is never called.
    void cancel();
    // The count, once over, waits for release() (what it leads to is not
    // ready yet).
    void holdAtEnd() { m_holding = true; }
    void release();
    // The count is over and it waits to be released.
    bool isStarting() const { return m_starting; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void tick();
    void finish();
    void reshape();

    QString m_message;
    int m_remaining = 0;
    std::optional<QRectF> m_highlight;
    recordingoverlay::Blend m_blend;
    std::function<void()> m_onFinished;
    QTimer *m_timer = nullptr;
    bool m_started = false;
    bool m_holding = false;
    bool m_starting = false;
};

// Owns the countdown window on screen and the Escape watch. Escape is seen
// as a raw key event: the focused program still gets every key.
class RecordingPrepOverlayController : public QObject {
    Q_OBJECT
public:
    explicit RecordingPrepOverlayController(GlobalInputMonitor *monitor, QObject *parent = nullptr);
    ~RecordingPrepOverlayController() override;

    // Replaces any countdown with one on `screen`. `highlight` is in global
    // points (origin bottom-left of the primary display). onFinished runs
    // after the window is gone, unless the countdown is dismissed first.
    void present(const QString &message, int seconds, const std::optional<QRectF> &highlight, const DisplayInfo &screen,
                 std::function<void()> onFinished);
    // The countdown shown, once its count is over, says "Starting…" and
    // waits for release() before it finishes.
    void holdAtEnd();
    void release();
    void installEscapeMonitors(std::function<void()> cancel);
    void removeEscapeMonitors();
    void dismiss();
    void dismissThen(const std::function<void()> &completion);

    std::vector<RecordingPrepOverlayView *> windows() const;

    // The highlight moved into the screen's window, origin top-left, in the
    // window's logical pixels.
    static QRectF windowHighlight(const QRectF &highlight, const DisplayInfo &screen, double devicePixelRatio);

private:
    void handleKey(const GlobalKeyEvent &event);
    bool eventFilter(QObject *watched, QEvent *event) override;

    GlobalInputMonitor *m_monitor = nullptr;
    std::vector<QPointer<RecordingPrepOverlayView>> m_windows;
    std::function<void()> m_cancel;
    QMetaObject::Connection m_keyConnection;
    bool m_localFilter = false;
};
