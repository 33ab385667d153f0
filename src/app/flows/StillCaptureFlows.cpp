/*
 * Takes a still capture from the request to a saved file in the history. The public requests pass
 * the access gate, obtain a target from an overlay, a chooser or the stored area, and then meet in
 * runCaptureFlow(), which waits, captures and writes on a worker, and records the result back on
 * the GUI thread. The published capturing flag spans that work, and captureFinished reports its
 * end with the path, or with none after a failure. Callbacks handed to other components hold a
 * guarded pointer, because they may fire after this object is gone.
 */
#include "app/flows/StillCaptureFlows.h"

#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/CaptureChoosing.h"
#include "app/coordinator/ImageOpening.h"
#include "app/coordinator/ImagePinning.h"
#include "app/coordinator/PublishedState.h"
#include "app/coordinator/QuickAccessPresenting.h"
#include "app/coordinator/SelectionOverlaying.h"
#include "app/coordinator/WindowChoosing.h"
#include "app/flows/CaptureSaving.h"
#include "app/flows/EditorFlows.h"
#include "app/flows/HistoryFlows.h"
#include "capture/LastCaptureArea.h"
#include "capture/ScreenCaptureGate.h"
#include "imageeditor/ImageLoading.h"
#include "imageeditor/ImagePNGWriter.h"
#include "platform/Displays.h"
#include "platform/OffGuiThread.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {
const QString kNoWindowsText = QStringLiteral("No capturable windows found. Open a window, then try again.");
}

// A filter on the application object sees the events of every object in the GUI thread, so the
// hiding of any window is noticed without registering each one. The state and services are held by
// reference and must outlive this object.
StillCaptureFlows::StillCaptureFlows(PublishedState &state, const AppStateDependencies &deps, ScreenCaptureGate &gate,
                                     HistoryFlows &history, EditorFlows &editors, QObject *parent)
    : QObject(parent), m_state(state), m_deps(deps), m_gate(gate), m_history(history), m_editors(editors)
{
    if (auto *app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool StillCaptureFlows::eventFilter(QObject *watched, QEvent *event)
{
    // Restarted at each hide, so the wait counts from the window that left last.
    if (event->type() == QEvent::Hide && watched->isWindowType()) m_sinceWindowHidden.start();
    // The event is only observed; passing it to the base class lets it reach its receiver.
    return QObject::eventFilter(watched, event);
}

int StillCaptureFlows::uncoveredRedrawWait() const
{
    // A menu still open closes first; its hiding starts the wait.
    for (const QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->type() == Qt::Popup) return kUncoveredRedrawMs;
    // An invalid timer means no window has been hidden yet, so there is nothing to wait for.
    if (!m_sinceWindowHidden.isValid()) return 0;
    // A window hidden 20 ms ago leaves 50 - 20 = 30 ms to wait. After 200 ms the difference is
    // -150, which the lower bound turns into 0.
    return int(std::max<qint64>(0, kUncoveredRedrawMs - m_sinceWindowHidden.elapsed()));
}

// Empty both without a display service and when the service knows no primary display;
// captureMainDisplay reports either case as noDisplay.
std::optional<uint32_t> StillCaptureFlows::mainDisplayID() const
{
    if (!m_deps.displays) return std::nullopt;
    if (auto primary = m_deps.displays->primary()) return primary->id;
    return std::nullopt;
}

double StillCaptureFlows::mainScreenScale() const
{
    if (m_deps.displays)
        if (auto primary = m_deps.displays->primary()) return primary->scale;
    return 2.0;
}

// Only starts the selection. The overlay answers later through one of two callbacks: a chosen
// rectangle continues in captureSelectedArea, a cancel clears the capturing flag.
void StillCaptureFlows::captureArea()
{
    if (!m_gate.ensureAccess()) return;
    m_state.setLastCaptureError(std::nullopt);
    QPointer<StillCaptureFlows> self(this);
    if (m_deps.selectionOverlay)
        m_deps.selectionOverlay->begin(
            [self](const QRectF &rect, uint32_t displayID, double scale) {
                // Queued so that the overlay's own callback returns before the capture begins. The
                // application is the context object because self may already be null here, and it
                // is tested again when the call runs.
                QMetaObject::invokeMethod(qApp, [self, rect, displayID, scale] {
                    if (self) self->captureSelectedArea(rect, displayID, scale);
                }, Qt::QueuedConnection);
            },
            [self] {
                // Because this is queued, even a cancel made while begin() is still running takes
                // effect after the flag is set below.
                QMetaObject::invokeMethod(qApp, [self] {
                    if (self) self->m_state.setCapturing(false);
                }, Qt::QueuedConnection);
            });
    m_state.setCapturing(true);
}

// Repeats the last stored selection without showing the overlay. When nothing is stored, or the
// display it was made on is no longer connected, the user selects a new area instead.
void StillCaptureFlows::capturePreviousArea()
{
    if (!m_gate.ensureAccess()) return;
    if (m_state.isCapturing()) return;
    const auto area = LastCaptureArea::load(m_state.defaults());
    bool displayActive = false;
    // The stored rectangle belongs to one display, so that display's id has to be among the
    // current ones.
    if (area && m_deps.displays)
        for (const DisplayInfo &d : m_deps.displays->displays()) displayActive = displayActive || d.id == area->displayID;
    if (!area || !displayActive) {
        captureArea();
        return;
    }
    m_state.setLastCaptureError(std::nullopt);
    const QRectF rect(area->x, area->y, area->width, area->height);
    QPointer<StillCaptureFlows> self(this);
    QMetaObject::invokeMethod(this, [self, rect, id = area->displayID, scale = area->scale] {
        if (self) self->captureSelectedArea(rect, id, scale);
    }, Qt::QueuedConnection);
}

void StillCaptureFlows::captureFullscreen()
{
    if (!m_gate.ensureAccess()) return;
    QMetaObject::invokeMethod(this, &StillCaptureFlows::captureMainDisplay, Qt::QueuedConnection);
}

// Runs in three steps: list the windows on a worker, let the user choose on the GUI thread, then
// capture by window id. The capturing flag is set only in the last step, so closing the chooser
// leaves nothing to undo.
void StillCaptureFlows::captureWindow()
{
    if (!m_gate.ensureAccess()) return;
    if (m_state.isCapturing()) return;
    m_state.setLastCaptureError(std::nullopt);
    auto chooser = m_deps.windowChooser;
    if (!chooser) return;
    // Listing asks the window manager: never on the GUI thread.
    runOffGuiThread(this, [chooser] { return chooser->listWindows(); },
                    [this, chooser](const std::vector<ChoosableWindow> &windows) {
                        if (windows.empty()) {
                            m_state.setLastCaptureError(kNoWindowsText);
                            return;
                        }
                        QPointer<StillCaptureFlows> self(this);
                        chooser->present(QStringLiteral("Capture Window"),
                                         QStringLiteral("Choose which window to capture."), QStringLiteral("Capture"),
                                         windows, [self](const ChoosableWindow &window) {
                                             // Only the id is carried over, and the queued call
                                             // lets the chooser's callback return before the
                                             // capture starts.
                                             QMetaObject::invokeMethod(qApp, [self, id = window.id] {
                                                 if (self) self->captureChosenWindow(id);
                                             }, Qt::QueuedConnection);
                                         });
                    });
}

// Leaves the capturing flag alone, because captureWindow() returns at once when it is set. The
// chosen flow passes the access gate again by itself.
void StillCaptureFlows::captureAllInOne()
{
    if (!m_gate.ensureAccess()) return;
    if (m_state.isCapturing()) return;
    m_state.setLastCaptureError(std::nullopt);
    if (!m_deps.captureChooser) return;
    const auto choice = m_deps.captureChooser->choose();
    if (!choice) return;
    switch (*choice) {
    case CaptureChoice::area: captureArea(); break;
    case CaptureChoice::window: captureWindow(); break;
    case CaptureChoice::fullscreen: captureFullscreen(); break;
    }
}

void StillCaptureFlows::captureSelectedArea(const QRectF &rect, uint32_t displayID, double scale)
{
    m_state.setCapturing(true);
    auto capturer = m_deps.capturer;
    // Folder and name template are copied now, so a settings change during the capture affects the
    // next one, not this one.
    SaveRequest request{CaptureMode::area, scale, rect, m_state.screenshotsDirectory(), m_state.screenshotTemplate()};
    QPointer<StillCaptureFlows> self(this);
    runCaptureFlow(
        80, [capturer, rect, displayID, scale] { return capturer->captureArea(rect, displayID, scale); }, request,
        [self, rect, displayID, scale](const StillCaptureResult &) {
            if (!self) return;
            LastCaptureArea area{rect.x(), rect.y(), std::abs(rect.width()), std::abs(rect.height()), displayID, scale};
            LastCaptureArea::save(area, self->m_state.defaults());
        });
}

void StillCaptureFlows::captureMainDisplay()
{
    m_state.setCapturing(true);
    m_state.setLastCaptureError(std::nullopt);
    const auto id = mainDisplayID();
    if (!id) {
        // failCapture() clears the flag set above but emits nothing, so the signal follows
        // separately and listeners still hear that this request ended.
        failCapture(StillCaptureError::noDisplay);
        emit m_state.captureFinished(std::nullopt);
        return;
    }
    auto capturer = m_deps.capturer;
    // Waits only for what is left of the redraw time. Even with 0 the capture starts from the
    // event loop, not inside this call.
    runCaptureFlow(uncoveredRedrawWait(), [capturer, id = *id] { return capturer->captureDisplay(id); },
                   {CaptureMode::fullscreen, mainScreenScale(), std::nullopt, m_state.screenshotsDirectory(),
                    m_state.screenshotTemplate()});
}

void StillCaptureFlows::captureChosenWindow(uint32_t windowID)
{
    m_state.setCapturing(true);
    m_state.setLastCaptureError(std::nullopt);
    auto capturer = m_deps.capturer;
    // Uses a fixed delay, whereas captureMainDisplay works out how much of the redraw wait
    // remains.
    runCaptureFlow(120, [capturer, windowID] { return capturer->captureWindow(windowID); },
                   {CaptureMode::window, mainScreenScale(), std::nullopt, m_state.screenshotsDirectory(),
                    m_state.screenshotTemplate()});
}

// The shared path of the capture kinds. `job` runs on a worker thread, so it must not touch this
// object or the GUI; the callers give it copies of what it needs. `afterRecord` runs on the GUI
// thread and only on success.
void StillCaptureFlows::runCaptureFlow(int delayMs, CaptureJob job, SaveRequest request,
                                       std::function<void(const StillCaptureResult &)> afterRecord)
{
    struct SavedCapture {
        QString path;
        QDateTime createdAt;
        int width = 0;
        int height = 0;
    };
    // A failure arrives as the sentence the user reads, with its cause.
    using Outcome = std::expected<SavedCapture, QString>;
    // With this object as the context, Qt drops the timer if the object is destroyed during the
    // delay.
    QTimer::singleShot(delayMs, this, [this, job = std::move(job), request, afterRecord = std::move(afterRecord)] {
        // Capturing, encoding and writing stay off the GUI thread.
        runOffGuiThread(
            this,
            [job, request]() -> Outcome {
                const CaptureResult<QImage> image = job();
                // Capturing and saving fail with different error types. Turning each into its
                // sentence here lets one string carry both back.
                if (!image) return std::unexpected(captureErrorMessage(AnyCaptureError{image.error()}));
                const QSizeF pixels = ImagePNGWriter::pixelSize(*image);
                const int width = int(pixels.width());
                const int height = int(pixels.height());
                // Taken once and used for both the file name and the history entry, so the two
                // cannot disagree about the time.
                const QDateTime moment = QDateTime::currentDateTime();
                auto saved = writeCaptureImage(*image, request.folder, request.pattern, moment,
                                               StillTokenValues{request.mode, width, height});
                if (!saved) return std::unexpected(captureSaveFailureText(saved.error()));
                return SavedCapture{*saved, moment, width, height};
            },
            [this, request, afterRecord](const Outcome &outcome) {
                if (!outcome) {
                    failCapture(outcome.error());
                    emit m_state.captureFinished(std::nullopt);
                    return;
                }
                StillCaptureResult result;
                result.id = QUuid::createUuid();
                result.mode = request.mode;
                result.createdAt = outcome->createdAt;
                // Derived from the path the writer returned, so the history shows the name that is
                // really on disk.
                result.fileName = QFileInfo(outcome->path).fileName();
                result.fileURL = outcome->path;
                result.pixelWidth = outcome->width;
                result.pixelHeight = outcome->height;
                result.scale = request.scale;
                result.selectionPoints = request.selection;
                recordCapture(result, true);
                if (afterRecord) afterRecord(result);
                // Cleared before the signal, so a listener that starts another capture is not
                // turned away by the isCapturing() checks.
                m_state.setCapturing(false);
                emit m_state.captureFinished(outcome->path);
            });
    });
}

void StillCaptureFlows::failCapture(const AnyCaptureError &error) { failCapture(captureErrorMessage(error)); }

// Publishes the message and ends the capturing state. Emitting captureFinished is left to the
// caller.
void StillCaptureFlows::failCapture(const QString &message)
{
    m_state.setLastCaptureError(message);
    m_state.setCapturing(false);
}

// Adds the capture to the history under the result's own id, offers the panel if asked, and
// switches the app to the history section.
void StillCaptureFlows::recordCapture(const StillCaptureResult &result, bool showQuickAccess)
{
    HistoryItem item;
    item.id = result.id;
    item.kind = CaptureKind::screenshot;
    item.createdAt = result.createdAt;
    item.fileName = result.fileName;
    item.fileURL = result.fileURL;
    item.pixelWidth = result.pixelWidth;
    item.pixelHeight = result.pixelHeight;
    m_history.addCapture(item);
    // Comes after the entry is added, since the panel's delete action finds the entry by that id.
    if (showQuickAccess) presentQuickAccess(result);
    m_state.setSection(AppSection::history);
}

// The actions keep copies of the path, scale and id, so they work after `result` is gone, and each
// does nothing once this object is destroyed.
void StillCaptureFlows::presentQuickAccess(const StillCaptureResult &result, std::function<void()> deleteAction)
{
    if (!m_deps.quickAccess) return;
    QPointer<StillCaptureFlows> self(this);
    const QString file = result.fileURL;
    m_deps.quickAccess->show(
        result,
        [self, file] {
            if (self) self->m_editors.openImageEditor(file);
        },
        [self, file] {
            if (self) self->printCapture(file);
        },
        [self, file, scale = result.scale] {
            if (self) self->pinCapture(file, scale);
        },
        [self, id = result.id, deleteAction] {
            if (!self) return;
            // The caller's extra action runs before the entry is moved to the trash, while the
            // entry is still in the history.
            if (deleteAction) deleteAction();
            self->m_history.trashHistoryItems({id});
        });
}

void StillCaptureFlows::pinCapture(const QString &path, double scale)
{
    // The editor's reader, as Print: imported HEIC photos and pictures at
    // the pixel cap pin too, upright.
    runOffGuiThread(this, [path] { return ImageLoading::load(path); },
                    [this, scale](const std::optional<QImage> &image) {
                        // A picture that cannot be read gives a notice here, whereas printCapture
                        // reports it as an error.
                        if (!image) {
                            m_state.setLastCaptureNotice(QStringLiteral("Couldn’t open that capture to pin it."));
                            return;
                        }
                        if (m_deps.pinnedImages) m_deps.pinnedImages->pin(*image, scale);
                    });
}

void StillCaptureFlows::printCapture(const QString &path)
{
    // The editor's reader: imported HEIC pictures print too, upright.
    runOffGuiThread(this, [path] { return ImageLoading::load(path); },
                    [this, title = QFileInfo(path).fileName()](const std::optional<QImage> &image) {
                        if (!image) {
                            m_state.setLastCaptureError(QStringLiteral("Couldn’t open that capture to print it."));
                            return;
                        }
                        if (m_deps.imageOpening) m_deps.imageOpening->printImage(*image, title);
                    });
}
