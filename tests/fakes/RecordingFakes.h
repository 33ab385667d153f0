/*
 * Plays a recorder that writes an empty file and logs its calls. Starting and preparing both go
 * through open, which logs, waits while holdStart is set, then fails or creates the file and marks
 * the recording live; stop or cancel ends it. The mutex guards log, file and holdStart, so a test
 * thread can watch and release a start that is blocked on another thread. Outcomes such as
 * startError and stopError should be set before the call they affect.
 */
#pragma once
// Doubles for the recording flows' logic tests: a recorder whose outcomes a
// test sets (the real one is exercised by the desktop tests) and global
// input a test emits by hand.
#include "fakes/FakeInputMonitor.h"
#include "recording/ScreenRecording.h"

#include <QFile>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>

class FakeScreenRecorder : public ScreenRecording {
public:
    bool isRecording() const override { return recording.load(); }
    void setOnUnexpectedStop(std::function<void(const AnyCaptureError &)> callback) override
    {
        // Only kept: the recorder never calls it, so a test plays a sudden stop by calling it by
        // hand, and clears recording itself if the state should match.
        onUnexpectedStop = std::move(callback);
    }
    std::expected<void, AnyCaptureError> startSession(const QString &outputURL, uint32_t displayID,
                                                      const std::optional<QRectF> &cropRect, const RecordingConfig &,
                                                      const std::optional<uint32_t> &windowID) override
    {
        return open(QStringLiteral("start"), outputURL, displayID, cropRect, windowID);
    }
    // Logged as "prepare": the flows get the recorder ready during the
    // countdown and begin it when the countdown is over.
    std::expected<void, AnyCaptureError> prepareSession(const QString &outputURL, uint32_t displayID,
                                                        const std::optional<QRectF> &cropRect, const RecordingConfig &,
                                                        const std::optional<uint32_t> &windowID) override
    {
        return open(QStringLiteral("prepare"), outputURL, displayID, cropRect, windowID);
    }
    // Just logs, because a prepared session already counts as recording once open has succeeded.
    void begin(int64_t) override
    {
        std::lock_guard lk(mutex);
        log << QStringLiteral("begin");
    }
    void cancel() override
    {
        std::lock_guard lk(mutex);
        log << QStringLiteral("cancel");
        // The exchange makes sure that only a live recording loses its file; a cancel after stop,
        // or a second cancel, is logged and deletes nothing.
        if (recording.exchange(false)) QFile::remove(file);
    }
    void pause() override
    {
        std::lock_guard lk(mutex);
        log << QStringLiteral("pause");
    }
    void resume() override
    {
        std::lock_guard lk(mutex);
        log << QStringLiteral("resume");
    }
    std::expected<RecordingStopResult, AnyCaptureError> stop() override
    {
        std::lock_guard lk(mutex);
        log << QStringLiteral("stop");
        // Cleared before stopError is looked at, so a stop that fails still ends the recording,
        // and a second stop reports notRecording. The file is left in place either way.
        const bool was = recording.exchange(false);
        if (!was) return std::unexpected(AnyCaptureError(RecordingError::notRecording));
        if (stopError) return std::unexpected(*stopError);
        return stopResult;
    }
    std::expected<void, AnyCaptureError> open(const QString &verb, const QString &outputURL, uint32_t displayID,
                                              const std::optional<QRectF> &cropRect, const std::optional<uint32_t> &windowID)
    {
        {
            std::unique_lock lk(mutex);
            // A cropped capture of window 7 to /tmp/a.mp4 on display 1 logs "start a.mp4 on 1 crop
            // window 7". Logged before the wait, so a test can see that the start has arrived
            // while it is still held.
            log << QStringLiteral("%1 %2 on %3%4%5")
                       .arg(verb, outputURL.section(QLatin1Char('/'), -1))
                       .arg(displayID)
                       .arg(cropRect ? QStringLiteral(" crop") : QString())
                       .arg(windowID ? QStringLiteral(" window %1").arg(*windowID) : QString());
            // The wait gives up the mutex while it blocks; otherwise releaseStart and calls could
            // never get in.
            cv.wait(lk, [&] { return !holdStart; });
        }
        // A failed start leaves no file behind and recording unchanged.
        if (startError) return std::unexpected(*startError);
        // Like the real recorder, a started recording owns its file at once.
        QFile f(outputURL);
        if (!f.open(QIODevice::WriteOnly)) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
        {
            std::lock_guard lk(mutex);
            file = outputURL;
        }
        // Set last, so the file exists and its path is stored by the time isRecording turns true
        // through this call.
        recording = true;
        return {};
    }
    // Lets a held start go on, and later ones too until holdStart is set again.
    void releaseStart()
    {
        {
            std::lock_guard lk(mutex);
            holdStart = false;
        }
        cv.notify_all();
    }
    // Returns a copy made under the mutex, so it can be read while other threads go on logging.
    QStringList calls()
    {
        std::lock_guard lk(mutex);
        return log;
    }

    std::mutex mutex;
    std::condition_variable cv;
    // Set this before the start to be held; a start that has passed its wait isn't stopped by it.
    bool holdStart = false;
    std::optional<AnyCaptureError> startError;
    std::optional<AnyCaptureError> stopError;
    RecordingStopResult stopResult{2.5, 1920, 1080};
    // Atomic because isRecording and open touch it without the mutex.
    std::atomic<bool> recording{false};
    std::function<void(const AnyCaptureError &)> onUnexpectedStop;
    QStringList log;
    QString file;
};
