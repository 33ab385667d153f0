/*
 * Passes frames and sound from the capturing side to one writing thread. A slot number goes round:
 * taken from the free list by acquire(), queued by pushFrame(), written by run() and returned by
 * giveBack(). The mutex guards the queues but is not held while writing, so a slow write doesn't
 * block the capture. The order is allocate(), start(), finish(), then padAudio() and
 * soundReport(), and release() last, since it discards the placer and its corrections.
 */
#include "recording/EncodeQueue.h"

#include "platform/AudioCapture.h"
#include "modules/media/api/RecordingMedia.h"
#include "recording/Mp4Writer.h"

#include <cmath>
#include <optional>

namespace {

// Sound waiting for the writer, at most: a source can hand over seconds at
// once while a busy machine holds the writer up for as long, so the bound
// guards memory against a writer that is stuck (10 s: under 4 MB), not
// against one that is slow.
constexpr int64_t kMaxQueuedAudioFrames = 10 * kAudioSampleRate;

}  // namespace

EncodeQueue::~EncodeQueue()
{
    // The thread must be joined first: it still uses the frames that release() frees.
    finish();
    release();
}

bool EncodeQueue::allocate(const RecordingMedia &media, QSize size, int count)
{
    release();
    std::lock_guard lk(m_mutex);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<EncoderFrame> frame = media.createFrame(size);
        // The frames made so far stay in m_slots but the free list is empty, so none is handed
        // out; the next allocate() or release() frees them.
        if (!frame) return false;
        m_slots.push_back(std::move(frame));
    }
    m_free.clear();
    // Filled from the highest number down, because acquire() takes from the back: three slots are
    // handed out as 0, 1, 2.
    for (int i = static_cast<int>(m_slots.size()) - 1; i >= 0; --i) m_free.push_back(i);
    m_ready.clear();
    m_audio.clear();
    m_queuedAudioFrames = 0;
    m_droppedAudioBlocks = m_droppedAudioFrames = m_paddedAtStopFrames = 0;
    m_finish = false;
    return true;
}

void EncodeQueue::padAudio(int64_t frame)
{
    // While the thread is joinable the placer belongs to it, and the placer has no lock of its
    // own.
    if (!m_placer || m_thread.joinable()) return;
    const int64_t before = m_placer->nextFrame();
    m_placer->fillTo(frame);
    // Counts what was really written, which is nothing when the gap is too short for fillTo() or
    // the write fails at once.
    m_paddedAtStopFrames += m_placer->nextFrame() - before;
}

EncodeQueue::SoundReport EncodeQueue::soundReport() const
{
    SoundReport r;
    if (m_placer && !m_thread.joinable()) r.placed = m_placer->corrections();
    std::lock_guard lk(m_mutex);
    r.droppedBlocks = m_droppedAudioBlocks;
    r.droppedFrames = m_droppedAudioFrames;
    r.paddedAtStopFrames = m_paddedAtStopFrames;
    return r;
}

void EncodeQueue::release()
{
    std::lock_guard lk(m_mutex);
    m_placer.reset();
    m_slots.clear();
    m_free.clear();
    m_ready.clear();
    m_audio.clear();
    m_queuedAudioFrames = 0;
}

void EncodeQueue::start(Mp4Writer *writer, FrameWritten onFrameWritten)
{
    // A new placer for each start, so positions count from frame 0 of the new file.
    m_placer = std::make_unique<AudioPlacer>(
        [writer](const float *interleaved, int frames) { return writer->writeAudio(interleaved, frames); });
    m_thread = std::thread([this, writer, done = std::move(onFrameWritten)] { run(writer, done); });
}

void EncodeQueue::finish()
{
    {
        // Set under the lock, so a thread that has just checked its condition can't miss the
        // wake-up and sleep on.
        std::lock_guard lk(m_mutex);
        m_finish = true;
    }
    m_cv.notify_all();
    m_freed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

int EncodeQueue::acquire()
{
    std::lock_guard lk(m_mutex);
    if (m_free.empty()) return -1;
    const int slot = m_free.back();
    m_free.pop_back();
    return slot;
}

int EncodeQueue::acquireWaiting()
{
    std::unique_lock lk(m_mutex);
    m_freed.wait(lk, [&] { return !m_free.empty() || m_finish; });
    // A waiter woken by finish() still gets a slot if one is free; -1 means that none is.
    if (m_free.empty()) return -1;
    const int slot = m_free.back();
    m_free.pop_back();
    return slot;
}

void EncodeQueue::giveBack(int slot)
{
    {
        std::lock_guard lk(m_mutex);
        m_free.push_back(slot);
    }
    m_freed.notify_all();
}

void EncodeQueue::pushFrame(int slot, int64_t ptsUs)
{
    {
        std::lock_guard lk(m_mutex);
        m_ready.push_back({slot, ptsUs});
    }
    m_cv.notify_one();
}

void EncodeQueue::pushAudio(int64_t outNs, std::vector<float> &&samples)
{
    {
        std::lock_guard lk(m_mutex);
        const int64_t frames = static_cast<int64_t>(samples.size() / kAudioChannels);
        // A block that doesn't fit is dropped whole. Later blocks carry their own time, so they
        // still land in the right place.
        if (m_queuedAudioFrames + frames > kMaxQueuedAudioFrames) {
            ++m_droppedAudioBlocks;
            m_droppedAudioFrames += frames;
            return;
        }
        m_queuedAudioFrames += frames;
        m_audio.push_back({outNs, std::move(samples)});
    }
    m_cv.notify_one();
}

// The empty block is a marker that run() turns into fillTo(). It counts as 0 frames, so the limit
// doesn't turn it away.
void EncodeQueue::pushSilenceUntil(int64_t outNs) { pushAudio(outNs, {}); }

void EncodeQueue::run(Mp4Writer *writer, FrameWritten onFrameWritten)
{
    for (;;) {
        std::deque<PlacedAudio> audio;
        std::optional<ReadyFrame> ready;
        {
            std::unique_lock lk(m_mutex);
            m_cv.wait(lk, [&] { return !m_ready.empty() || !m_audio.empty() || m_finish; });
            // Takes all waiting sound but only one frame, so new sound gets its turn between
            // frames. The limit then counts only what arrives after this.
            audio.swap(m_audio);
            m_queuedAudioFrames = 0;
            if (!m_ready.empty()) {
                ready = m_ready.front();
                m_ready.pop_front();
            }
            // Ends only when both queues are empty, so everything pushed before finish() is still
            // handled.
            if (!ready && audio.empty() && m_finish) return;
        }
        if (writer->hasAudio())
            for (const auto &a : audio) {
                // Nanoseconds to the nearest sample frame: at 48 kHz, 10,000,000 ns is frame 480.
                const int64_t at = std::llround(static_cast<double>(a.outNs) * kAudioSampleRate / 1e9);
                if (a.samples.empty()) m_placer->fillTo(at);
                else m_placer->place(at, a.samples);
            }
        if (ready) {
            const bool ok = writer->writeVideoFrame(*frame(ready->slot), ready->ptsUs);
            // Returned even when the write failed, and before the callback, so a waiting capture
            // can go on meanwhile.
            giveBack(ready->slot);
            if (onFrameWritten) onFrameWritten(ok);
        }
    }
}
