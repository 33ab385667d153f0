/*
 * Shows and hides the on-screen aids, which share one input monitor that this class owns and hands
 * to them as a raw pointer. The countdown exists from construction; the click and keystroke
 * overlays come with attach(), as they need the displays, and apply(), stop() and
 * releaseInputMonitor() check for them. apply() sets both from the settings when a recording
 * begins, and releaseInputMonitor() ends the listening once nothing shown needs it.
 */
#include "app/flows/RecordingAids.h"

#include "platform/Displays.h"
#include "platform/InputEvents.h"
#include "recording/ClickHighlightOverlayController.h"
#include "recording/KeystrokeOverlayController.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingPrepOverlayController.h"

namespace {
const QString kModifiersOnlyNotice = QStringLiteral(
    "Keystrokes: showing shortcut combos only (Ctrl/Alt/Shift/Super + key). Turn off “Modifiers only” to show every key.");
const QString kNoKeysNotice =
    QStringLiteral("Keystroke overlay needs global key events, which this desktop session does not offer.");
}  // namespace

RecordingAids::RecordingAids(std::unique_ptr<GlobalInputMonitor> input) : m_input(std::move(input))
{
    m_prepOverlay = std::make_unique<RecordingPrepOverlayController>(m_input.get());
}

RecordingAids::~RecordingAids()
{
    // The overlays were given the monitor's raw pointer, so they are put away before it stops.
    m_prepOverlay->dismiss();
    stop();
    if (m_input) m_input->stop();
}

void RecordingAids::attach(std::shared_ptr<DisplayProvider> displays)
{
    m_clickOverlay = std::make_unique<ClickHighlightOverlayController>(displays, m_input.get());
    m_keystrokeOverlay = std::make_unique<KeystrokeOverlayController>(displays, m_input.get());
}

std::optional<QString> RecordingAids::apply(const RecordingConfig &config, uint32_t display)
{
    if (!m_clickOverlay || !m_keystrokeOverlay) return std::nullopt;
    if (config.highlightClicks) m_clickOverlay->start(display);
    else m_clickOverlay->stop();
    if (!config.showKeystrokes) {
        m_keystrokeOverlay->stop();
        return std::nullopt;
    }
    // A failed start outranks the shortcuts-only notice: no key would show, so telling how to see
    // every key would mislead.
    const bool seen = m_keystrokeOverlay->start(config.keystrokesModifiersOnly, display);
    if (!seen) return kNoKeysNotice;
    if (config.keystrokesModifiersOnly) return kModifiersOnlyNotice;
    return std::nullopt;
}

void RecordingAids::stop()
{
    if (m_clickOverlay) m_clickOverlay->stop();
    if (m_keystrokeOverlay) m_keystrokeOverlay->stop();
}

void RecordingAids::releaseInputMonitor(bool countdownShown)
{
    const bool inUse = countdownShown || (m_clickOverlay && m_clickOverlay->isStarted()) ||
                       (m_keystrokeOverlay && m_keystrokeOverlay->window());
    if (m_input && !inUse && m_input->isRunning()) m_input->stop();
}
