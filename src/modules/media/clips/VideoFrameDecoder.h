#pragma once
#include "modules/media/clips/FrameScaler.h"
#include "modules/media/clips/LocalMediaInput.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <expected>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Decodes the first video stream of a local file front to back. Times are
// seconds on the file's timeline (the stream's first time is 0). The
// stream's display matrix is honoured: pictures come out turned upright.
class VideoFrameDecoder {
public:
    ~VideoFrameDecoder();
    VideoFrameDecoder(const VideoFrameDecoder &) = delete;
    VideoFrameDecoder &operator=(const VideoFrameDecoder &) = delete;

    static std::expected<std::unique_ptr<VideoFrameDecoder>, LocalMediaInput::Error> open(const QString &path);

    // The coded picture size, before turning.
    QSize codedSize() const;
    // Clockwise quarter turns the display matrix asks for (0 to 3).
    int quarterTurns() const { return m_quarterTurns; }
    // The size as shown: the coded size turned.
    QSize displaySize() const;
    double nominalFrameRate() const;

    // Jumps to the key frame at or before t; the next frames come from there.
    void seek(double t);
    // The next decoded frame, or null at the end. The frame stays valid until
    // the next call.
    AVFrame *next();
    double time() const { return m_time; }

    // Moves forward to the frame shown at t: the last one at or before t
    // (+ tolerance), else the first frame after it. Null when the stream has
    // no frame at all. Never goes back.
    AVFrame *frameAt(double t, double tolerance = 0.0);

    // The current frame as an upright BGRA picture, scaled to fit `box` when
    // given (never enlarged), or to exactly `exact` when given.
    QImage image(AVFrame *frame, QSize box = {}, QSize exact = {});
    // The current frame as YUV 4:2:0 of the given size, for an encoder that
    // takes upright coded pictures (only without turns).
    bool convertToYuv(AVFrame *frame, AVFrame *yuv);

private:
    VideoFrameDecoder() = default;
    bool decodeOne();

    std::unique_ptr<LocalMediaInput> m_input;
    int m_stream = -1;
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    AVFrame *m_lookahead = nullptr;
    bool m_haveLookahead = false;
    bool m_ended = false;
    bool m_draining = false;
    double m_time = 0;
    double m_lookaheadTime = 0;
    double m_origin = 0;
    double m_timeBase = 0;
    int m_quarterTurns = 0;
    FrameScaler m_toImage;
    FrameScaler m_toYuv;
};
