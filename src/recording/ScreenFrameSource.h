#pragma once
#include "shared/CaptureErrors.h"
#include "platform/Displays.h"
#include "platform/PointerImage.h"
#include "platform/ScreenDamage.h"
#include "platform/ScreenReader.h"
#include "recording/RecordingOutputPlan.h"

#include <QImage>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

// An error of the recording's screen stream, as the capture reports it.
SystemError recordingStreamError(int code, const QString &text);

// The pictures of one recording, on the capture thread that made it: a
// display or an area read straight out of a reused shared-memory segment, or
// a window's own picture (also where other windows cover it), with the
// pointer drawn in when asked. A picture is never copied on the way.
//
// A display or an area, when `followChanges` and the display server can say
// where it drew, is kept in one buffer between frames: only the rows drawn
// into since the frame before are read again, and the rows where the
// pointer was and is now when it moved or changed its shape.
class ScreenFrameSource {
public:
    ScreenFrameSource(const RecordingOutputPlan &plan, uint32_t frameWindowId, bool showCursor,
                      std::shared_ptr<DisplayProvider> displays, uint32_t displayID, bool followChanges = false);
    ~ScreenFrameSource();
    ScreenFrameSource(const ScreenFrameSource &) = delete;
    ScreenFrameSource &operator=(const ScreenFrameSource &) = delete;

    // The first read sets up shared memory and is slow; done before the
    // timeline starts.
    void prime();
    // The next picture, valid until the next call; none when there is
    // nothing to show right now (a window minimised for a moment); an error
    // when the recording can't go on (window closed, display or server gone).
    std::expected<std::optional<QImage>, SystemError> grab();
    // The recorded display is still connected; looked at twice a second.
    std::optional<SystemError> checkDisplay(int64_t nowNs);
    // Where the last picture grab() gave differs from the picture before it
    // (picture pixels); empty when nothing changed. The whole picture when
    // changes are not followed.
    const std::vector<QRect> &changes() const { return m_changed; }
    // Whether pictures are kept between frames and changes() can be
    // less than the whole picture.
    bool followsChanges() const { return m_damage != nullptr; }

private:
    std::expected<std::optional<QImage>, SystemError> grabChanges();
    void drawPointer(QImage &frame, QPoint origin, const PointerImage &cursor);

    RecordingOutputPlan m_plan;
    uint32_t m_window = 0;
    bool m_showCursor = false;
    std::shared_ptr<DisplayProvider> m_displays;
    uint32_t m_displayID = 0;
    std::unique_ptr<ScreenReader> m_reader;
    std::unique_ptr<PointerImageSource> m_pointer;
    PointerImage m_cursor;
    std::unique_ptr<ScreenDamage> m_damage;
    std::vector<QRect> m_changed;
    PointerImage m_drawnCursor;  // the pointer as it is drawn in the kept picture
    bool m_cursorDrawn = false;
    bool m_readAll = false;
    QImage m_windowPicture;
    int64_t m_nextDisplayCheckNs = 0;
};
