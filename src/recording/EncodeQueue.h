#pragma once
#include "recording/AudioPlacer.h"

#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class EncoderFrame;
class Mp4Writer;
class RecordingMedia;

// The frames and sound of one recording on their way to the encoder, and
// the thread that writes them. A fixed pool of encoder-ready frames sits
// between the capture and the writer: when the writer falls behind, the
// capture finds no free frame and skips one, so memory never grows. Sound
// waits in a bounded queue and is laid into the file where its time says.
class EncodeQueue {
public:
    using FrameWritten = std::function<void(bool ok)>;

    EncodeQueue() = default;
    ~EncodeQueue();
    EncodeQueue(const EncodeQueue &) = delete;
    EncodeQueue &operator=(const EncodeQueue &) = delete;

    // The frames for one recording, made by `media`; false when they can't
    // be had.
    bool allocate(const RecordingMedia &media, QSize size, int count);
    // Starts writing to `writer`, which must outlive finish().
    void start(Mp4Writer *writer, FrameWritten onFrameWritten);
    // Writes what is queued, then ends the writing thread.
    void finish();
    // Frees the frames; after finish().
    void release();
    // After finish(): silence to `frame` of the file where the sound written
    // ends earlier (sound that had not arrived by the stop).
    void padAudio(int64_t frame);

    // What became of the sound on its way into the file: the placer's
    // corrections, and the blocks dropped while the writer was stuck.
    struct SoundReport {
        AudioPlacer::Corrections placed;
        int64_t droppedBlocks = 0, droppedFrames = 0;
        int64_t paddedAtStopFrames = 0;  // of the filled silence: padAudio's
    };
    // After finish().
    SoundReport soundReport() const;

    // A free frame to fill, or -1 when the writer is behind.
    int acquire();
    // A free frame to fill, once the writer has given one back; -1 when the
    // writing has ended.
    int acquireWaiting();
    EncoderFrame *frame(int slot) const { return m_slots[static_cast<size_t>(slot)].get(); }
    void giveBack(int slot);
    // The filled frame, to be written at `ptsUs` of the file.
    void pushFrame(int slot, int64_t ptsUs);
    // Sound meant for `outNs` of the file; dropped when the writer is stuck.
    void pushAudio(int64_t outNs, std::vector<float> &&samples);
    // No sound will come for the file before `outNs`: silence up to there
    // where the sound written ends earlier, so the sound track goes on (and
    // the file's index, which waits for the first sound, is written).
    void pushSilenceUntil(int64_t outNs);

private:
    struct ReadyFrame {
        int slot = 0;
        int64_t ptsUs = 0;
    };
    struct PlacedAudio {
        int64_t outNs = 0;
        std::vector<float> samples;  // none: silence up to outNs
    };
    void run(Mp4Writer *writer, FrameWritten onFrameWritten);

    std::unique_ptr<AudioPlacer> m_placer;  // the writing thread's, until finish()

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_freed;  // a frame was given back
    std::vector<std::unique_ptr<EncoderFrame>> m_slots;
    std::vector<int> m_free;
    std::deque<ReadyFrame> m_ready;
    std::deque<PlacedAudio> m_audio;
    int64_t m_queuedAudioFrames = 0;  // in m_audio
    int64_t m_droppedAudioBlocks = 0, m_droppedAudioFrames = 0;
    int64_t m_paddedAtStopFrames = 0;
    bool m_finish = false;
    std::thread m_thread;
};
