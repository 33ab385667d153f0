#pragma once
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class ClickHighlightOverlayController;
class DisplayProvider;
class GlobalInputMonitor;
class KeystrokeOverlayController;
class RecordingPrepOverlayController;
struct RecordingConfig;

// The on-screen aids of a recording: the countdown, the highlighted clicks
// and the keystrokes, all fed by one global input monitor that stops once
// none of them reads it any more. GUI thread only.
class RecordingAids {
public:
    // `input` may be none: the aids then see no pointer and no keys.
    explicit RecordingAids(std::unique_ptr<GlobalInputMonitor> input);
    ~RecordingAids();
    RecordingAids(const RecordingAids &) = delete;
    RecordingAids &operator=(const RecordingAids &) = delete;

    // The clicks and the keystrokes show on `displays`; until then only the
    // countdown exists.
    void attach(std::shared_ptr<DisplayProvider> displays);

    RecordingPrepOverlayController &countdown() { return *m_prepOverlay; }
    ClickHighlightOverlayController &clickHighlights() { return *m_clickOverlay; }
    KeystrokeOverlayController &keystrokes() { return *m_keystrokeOverlay; }

    // Shows the aids `config` asks for on `display` and hides the others;
    // what the user is to be told about the keystrokes, if anything.
    std::optional<QString> apply(const RecordingConfig &config, uint32_t display);
    // Hides the clicks and the keystrokes.
    void stop();
    // Stops the input monitor unless the countdown (`countdownShown`) or an
    // aid still reads it.
    void releaseInputMonitor(bool countdownShown);

private:
    std::unique_ptr<GlobalInputMonitor> m_input;
    std::unique_ptr<RecordingPrepOverlayController> m_prepOverlay;
    std::unique_ptr<ClickHighlightOverlayController> m_clickOverlay;
    std::unique_ptr<KeystrokeOverlayController> m_keystrokeOverlay;
};
