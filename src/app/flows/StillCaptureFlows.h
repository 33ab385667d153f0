#pragma once
#include "capture/CaptureKind.h"
#include "shared/FilenameTemplate.h"
#include "capture/StillCaptureService.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

struct AppStateDependencies;
class EditorFlows;
class HistoryFlows;
class PublishedState;
class ScreenCaptureGate;

// Still captures from the first request to the saved file in the history:
// area, previous area, full screen, window and the all-in-one chooser; the
// quick-access panel with its actions, pinning and printing.
class StillCaptureFlows : public QObject {
    Q_OBJECT
public:
    StillCaptureFlows(PublishedState &state, const AppStateDependencies &deps, ScreenCaptureGate &gate,
                      HistoryFlows &history, EditorFlows &editors, QObject *parent = nullptr);

    void captureArea();
    void capturePreviousArea();
    void captureFullscreen();
    void captureWindow();
    void captureAllInOne();
    void captureSelectedArea(const QRectF &rect, uint32_t displayID, double scale);
    void captureMainDisplay();
    void captureChosenWindow(uint32_t windowID);

    void recordCapture(const StillCaptureResult &result, bool showQuickAccess);
    void presentQuickAccess(const StillCaptureResult &result, std::function<void()> deleteAction = {});
    // Both decode the picture off the GUI thread first.
    void pinCapture(const QString &path, double scale);
    void printCapture(const QString &path);

    std::optional<uint32_t> mainDisplayID() const;

    // How long a screen capture waits after one of our windows (a menu, a
    // chooser) went away, so that what it covered is drawn again.
    static constexpr int kUncoveredRedrawMs = 50;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SaveRequest {
        CaptureMode mode = CaptureMode::area;
        double scale = 1;
        std::optional<QRectF> selection;
        QString folder;
        FilenameTemplate pattern;
    };
    using CaptureJob = std::function<CaptureResult<QImage>()>;
    void runCaptureFlow(int delayMs, CaptureJob job, SaveRequest request,
                        std::function<void(const StillCaptureResult &)> afterRecord = {});
    void failCapture(const AnyCaptureError &error);
    void failCapture(const QString &message);
    double mainScreenScale() const;
    // What is left of the redraw wait: none when nothing of ours has just
    // left the screen (a capture by hot key starts at once).
    int uncoveredRedrawWait() const;

    PublishedState &m_state;
    const AppStateDependencies &m_deps;
    ScreenCaptureGate &m_gate;
    HistoryFlows &m_history;
    EditorFlows &m_editors;
    // Since one of our windows was last hidden; invalid until one is.
    QElapsedTimer m_sinceWindowHidden;
};
