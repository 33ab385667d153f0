#pragma once
#include "recording/RecordingWebcamSource.h"

#include <memory>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class CameraFeed;

// A camera, decoded by the media module. In the program it opens a
// video4linux2 character device under /dev/ and nothing else; tests (and the
// program's UI test mode) open the same demux, decode, convert and timing
// path on a fixed test pattern, since these machines have no camera. Frames
// are decoded (MJPEG or raw YUV), converted to 32-bit BGRA and stamped, on the
// recorder's monotonic clock, with the time the camera gave the picture
// (not the time a busy machine got round to it), on the camera's own
// thread, which keeps the latest one and hands each to the installed
// callback.
class CameraCapture : public RecordingWebcamSource {
public:
    // The fixed test patterns, by name. Never filter text from outside: a
    // filter graph can open files.
    static bool isTestPatternName(const QString &name);

    // The cameras of this computer.
    static std::unique_ptr<CameraCapture> forDevices();
    // A named test pattern ("testsrc2": 1280×720 at 30 frames a second), or
    // nullptr for an unknown name.
    static std::unique_ptr<CameraCapture> forTestPattern(const QString &name);
    // One device node, without looking the list up: the path must be a
    // character device under /dev/.
    static std::unique_ptr<CameraCapture> forDevicePath(const QString &path);

    ~CameraCapture() override;

    // Returns when the camera runs (or fails); a second call after a
    // successful start returns at once. Never waits longer than the open
    // timeout for a device that doesn't answer. Opens the media module:
    // never on the GUI thread.
    std::expected<void, AnyCaptureError> start(const std::optional<QString> &deviceID) override;
    void stop() override;
    std::optional<QImage> copyLatestFrame() override;
    bool hasLatestFrame() override;
    void setOnFrame(FrameCallback callback) override;
    bool lost() const override { return m_lost.load(); }

    bool isStarted() const { return m_started.load(); }
    // The time of the latest frame, when there is one (monotonic ns).
    std::optional<int64_t> latestTimeNs();
    // The size of the decoded pictures, once started.
    QSize frameSize() const;
    int64_t framesDelivered() const { return m_delivered.load(); }

private:
    // The camera thread's pictures, reused once nobody holds them.
    QImage reusablePicture(QSize size);
    void keepForReuse(const QImage &picture);
    static constexpr size_t kPoolSize = 4;
    std::vector<QImage> m_pool;  // camera thread only

    enum class Kind { devices, devicePath, testPattern };
    CameraCapture(Kind kind, QString source);
    void readLoop();

    Kind m_kind;
    QString m_source;  // the pattern name or the device path
    std::unique_ptr<CameraFeed> m_feed;
    std::thread m_thread;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_lost{false};
    std::atomic<int64_t> m_delivered{0};
    std::mutex m_sessionLock;  // start and stop, one at a time

    mutable std::mutex m_lock;  // the latest frame and its time
    QImage m_latest;
    std::optional<int64_t> m_latestTimeNs;
    QSize m_size;

    std::mutex m_callbackLock;  // installing, clearing and calling the callback
    FrameCallback m_onFrame;
};
