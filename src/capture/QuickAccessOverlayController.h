#pragma once
#include "capture/StillCaptureService.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

class OverlayButton;
class QLabel;
class QuickAccessOverlayController;

// The panel's size in points for a capture: the image fitted into 360 × 240
// (enlarged or reduced), 460 wide, at least 120 + 80 high.
QSizeF quickAccessPanelSize(const StillCaptureResult &result);
// The pixels the preview decodes a capture into at most (its aspect kept):
// what the panel can paint at this device pixel ratio, no more, so that the
// panel never holds a large picture; Copy, Edit and Pin read the file itself.
QSize quickAccessPreviewPixelBox(const StillCaptureResult &result, double devicePixelRatio);
// "1920×1080", or "—" without a pixel size.
QString quickAccessSizeText(const StillCaptureResult &result);
// The local path of a capture's file (a path or a file URL).
QString captureFilePath(const QString &fileURL);

// The floating panel: a frameless tool window above the others that can take
// the keyboard (for the "e" shortcut) and moves by its background.
class QuickAccessOverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessOverlayPanel(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    std::optional<QPoint> m_dragOffset;
};

// The panel's content: the preview with its size badge and the action row.
class QuickAccessOverlayView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onCopy, onAnnotate, onPrint, onPin, onShowInFinder, onDelete, onDismiss;
    };
    QuickAccessOverlayView(const StillCaptureResult &result, Actions actions, QWidget *parent = nullptr);

    bool copiedFlash() const { return m_copiedFlash; }
    bool previewFailed() const { return m_previewFailed; }
    const QImage &previewImage() const { return m_previewImage; }
    // Shows the outcome of Copy on its button for 1.2 s.
    void flashCopyResult(bool ok);
    // A line along the foot of the preview, until the panel closes (why
    // an action showed nothing).
    void showNotice(const QString &text);
    QString notice() const;

signals:
    void previewLoaded();

protected:
    void keyPressEvent(QKeyEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void loadPreview();

    StillCaptureResult m_result;
    Actions m_actions;
    bool m_copiedFlash = false;
    QImage m_previewImage;
    bool m_previewFailed = false;
    QWidget *m_preview = nullptr;
    QLabel *m_notice = nullptr;
    OverlayButton *m_copy = nullptr;
    int m_flashGeneration = 0;
    friend class QuickAccessPreview;
};

// Shows each new capture in the panel with copy, edit, pin, print, show in
// folder, delete and close. Main thread only.
class QuickAccessOverlayController : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    enum class Extra { print, pin };

    explicit QuickAccessOverlayController(QObject *parent = nullptr);
    ~QuickAccessOverlayController() override;

    void show(const StillCaptureResult &result, Callback annotate, Callback print, Callback pin, Callback onDelete);
    void dismiss();

    void copyImage(const QString &fileURL);
    void annotate();
    void runExtraAndDismiss(Extra which);
    void showInFinder(const QString &fileURL);
    void deleteCapture(const QString &fileURL);

    const std::optional<StillCaptureResult> &current() const { return m_current; }
    QuickAccessOverlayPanel *panel() const { return m_panel; }
    QuickAccessOverlayView *view() const;

signals:
    void currentChanged();
    // Copy finished: true once the image is on the clipboard.
    void copyFinished(bool ok);
    // The capture could not be moved to the Trash; it is left in place.
    void deleteFailed(const QString &path);

private:
    void setCurrent(std::optional<StillCaptureResult> value);
    void closePanel();

    std::optional<StillCaptureResult> m_current;
    QPointer<QuickAccessOverlayPanel> m_panel;
    Callback m_onDeleteExtra, m_onAnnotateExtra, m_onPrintExtra, m_onPinExtra;
};
