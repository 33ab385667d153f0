#pragma once
#include "shared/CaptureErrors.h"
#include "modules/camera/api/CameraFeed.h"

#include <atomic>
#include <expected>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// A camera on FFmpeg's device layer: a video4linux2 character device, or a
// fixed test pattern through the same demux, decode and convert path (these
// machines have no camera). Pictures are decoded (MJPEG or raw YUV) and
// converted to 32-bit BGRA.
class CameraFeedFfmpeg final : public CameraFeed {
public:
    static std::expected<std::unique_ptr<CameraFeedFfmpeg>, AnyCaptureError> open(const CameraFeedSource &source);
    // A JPEG photo looped as a 1280 × 720 camera at 30 pictures a second
    // (its upper part, cropped to 16:9): the test camera that shows a
    // person. Any path is taken as a file name, whatever characters it holds.
    static std::expected<std::unique_ptr<CameraFeedFfmpeg>, AnyCaptureError> openPictureLoop(const QString &jpeg);
    // The filter graph that loops it; the path is quoted for the option
    // parser and escaped for the graph's.
    static QByteArray pictureLoopGraph(const QString &jpeg);
    ~CameraFeedFfmpeg() override;
    CameraFeedFfmpeg(const CameraFeedFfmpeg &) = delete;
    CameraFeedFfmpeg &operator=(const CameraFeedFfmpeg &) = delete;

    QSize size() const override { return m_size; }
    Step next() override;
    std::optional<int64_t> pictureTimeNs() const override;
    QSize pictureSize() const override;
    bool convertPicture(QImage &target) override;
    void interrupt() override { m_interrupted = true; }

private:
    CameraFeedFfmpeg() = default;
    static std::expected<std::unique_ptr<CameraFeedFfmpeg>, AnyCaptureError> openInput(const QByteArray &url,
                                                                                      const char *format, bool device);
    static int interruptCallback(void *opaque);

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwsContext *m_sws = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    QSize m_size;
    std::atomic<int64_t> m_deadlineNs{0};  // steady clock; 0 for none
    std::atomic<bool> m_interrupted{false};
};
