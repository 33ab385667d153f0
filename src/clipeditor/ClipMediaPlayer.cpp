/*
 * Plays a movie with a decoder thread, a sound thread and a timer on the player's own thread. The
 * decoder fills the picture and sound queues, the sound thread writes blocks to the output and
 * corrects the clock, and present() shows the pictures that are due by that clock. The first
 * picture, pausing and seeking all go through requestSeek(), which leaves one pending request for
 * the decoder to carry out in land(). m_mutex guards the queues, the clock and the flags the
 * threads share, and both workers sleep on m_wake. Source and output are replaced only after both
 * threads have been joined.
 */
#include "clipeditor/ClipMediaPlayer.h"

#include "platform/OffGuiThread.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Decoded pictures waiting for their time, and sound waiting to be heard:
// enough to ride out the file's interleaving, never the whole movie.
constexpr size_t kMaxQueuedFrames = 6;
constexpr double kMaxQueuedSoundSeconds = 2.0;
constexpr int kSoundBlockFrames = 480;  // 10 ms

double toSeconds(int64_t ns) { return double(ns) / 1e9; }

}  // namespace

ClipMediaPlayer::ClipMediaPlayer(AudioFactory audio, QObject *parent)
    : QObject(parent), m_audioFactory(std::move(audio))
{
    if (!m_audioFactory) m_audioFactory = [] { return makePulseAudioOutput(QStringLiteral("Clip preview")); };
    m_presentTimer = new QTimer(this);
    m_presentTimer->setInterval(5);
    m_presentTimer->setTimerType(Qt::PreciseTimer);
    connect(m_presentTimer, &QTimer::timeout, this, &ClipMediaPlayer::present);
}

ClipMediaPlayer::~ClipMediaPlayer() { stopThreads(); }

// Does nothing harmful when no thread runs. The flag is set under the mutex so that a worker about
// to wait cannot miss the wake-up, and the mutex is released before joining because the workers
// need it to leave their loops. m_quit stays set until finishOpen() clears it.
void ClipMediaPlayer::stopThreads()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_decoder.joinable()) m_decoder.join();
    if (m_soundThread.joinable()) m_soundThread.join();
}

// What a worker read: the opened movie and its sound stream, or why not.
struct ClipMediaPlayer::Opening {
    std::unique_ptr<MediaSource> source;
    // Null when the movie has no sound or the output could not be opened; finishOpen() then starts
    // no sound thread.
    std::unique_ptr<AudioOutput> audio;
    QString error;
};

void ClipMediaPlayer::open(const QString &path)
{
    // The workers use m_source and m_audio without the mutex, so they must be gone before either
    // is reset below.
    stopThreads();
    m_presentTimer->stop();
    std::optional<SeekRequest> abandoned;
    {
        std::lock_guard lock(m_mutex);
        abandoned = std::move(m_pendingSeek);
        // A moved-from optional still counts as holding a value, so it has to be emptied
        // explicitly.
        m_pendingSeek.reset();
        m_frames.clear();
        m_sound.clear();
        m_current = {};
        m_clockPosition = 0;
    }
    if (abandoned && abandoned->done) finishSeek(std::move(abandoned->done), false);
    m_source.reset();
    m_audio.reset();
    m_probe = {};
    m_playing = false;
    m_loading = true;
    m_openError.clear();
    emit frameChanged();  // the old picture is gone

    // Opening A takes number 1 and opening B number 2; when A's result arrives late, 1 no longer
    // matches and it is dropped. Callbacks waiting in whenLoaded() then stay queued for B.
    const uint64_t generation = ++m_openGeneration;
    SourceOpener opener = m_sourceOpener ? m_sourceOpener : SourceOpener(&MediaSource::open);
    // Only what the worker owns goes with it: the player may be gone when
    // the reading ends, and then nothing of it is applied.
    runOffGuiThread(
        this,
        [path, opener = std::move(opener), audioFactory = m_audioFactory] {
            auto opening = std::make_shared<Opening>();
            opening->source = opener(path, &opening->error);
            if (opening->source && opening->source->probe().hasAudio) {
                auto audio = audioFactory();
                if (audio && audio->open()) opening->audio = std::move(audio);
            }
            return opening;
        },
        [this, generation](const std::shared_ptr<Opening> &opening) {
            if (generation != m_openGeneration) return;  // a later open took over
            finishOpen(*opening);
        });
}

void ClipMediaPlayer::finishOpen(Opening &opening)
{
    m_loading = false;
    if (opening.source) {
        m_source = std::move(opening.source);
        m_probe = m_source->probe();
        m_audio = std::move(opening.audio);
        {
            std::lock_guard lock(m_mutex);
            m_quit = false;
            m_running = false;
            m_seeking = false;
            m_ended = false;
        }
        // The decoder may read ahead before the request below reaches it; requestSeek() raises
        // m_soundGeneration, so such a read is thrown away.
        m_decoder = std::thread([this] { decodeLoop(); });
        if (m_audio) m_soundThread = std::thread([this] { audioLoop(); });
        // The first picture shows before anything plays.
        requestSeek({0, 0, {}, true});
    } else {
        m_openError = opening.error;
    }
    const bool playable = m_source != nullptr;
    // The list is emptied before the calls, so a callback may open another movie and register
    // again without changing the list being walked.
    for (auto &loaded : std::exchange(m_loadedCallbacks, {})) loaded(playable);
}

void ClipMediaPlayer::whenLoaded(std::function<void(bool playable)> loaded)
{
    if (!loaded) return;
    if (m_loading) m_loadedCallbacks.push_back(std::move(loaded));
    else loaded(m_source != nullptr);
}

// The caller holds m_mutex. While a seek is pending or running the target is reported, so the time
// does not fall back to the old place. Otherwise a position of 3.0 s set 0.25 s ago reads 3.25 s
// while running, limited to the movie's duration.
double ClipMediaPlayer::clockLocked(int64_t nowNs) const
{
    if (m_seeking || m_pendingSeek) return m_seekTarget;
    double t = m_clockPosition;
    if (m_running) t += toSeconds(nowNs - m_clockWallNs);
    return std::clamp(t, 0.0, std::max(m_probe.duration, 0.0));
}

double ClipMediaPlayer::currentTime() const
{
    std::lock_guard lock(m_mutex);
    return clockLocked(monotonicNowNs());
}

QImage ClipMediaPlayer::currentImage() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

void ClipMediaPlayer::play()
{
    if (!m_source || m_playing) return;
    m_playing = true;
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        // Restarts the wall-clock base; otherwise a pause of 10 s at 4.0 s would make the clock
        // jump to 14.0 s.
        m_clockWallNs = monotonicNowNs();
    }
    m_wake.notify_all();
    m_presentTimer->start();
}

void ClipMediaPlayer::pause()
{
    if (!m_source || !m_playing) return;
    m_playing = false;
    m_presentTimer->stop();
    double at = 0;
    {
        std::lock_guard lock(m_mutex);
        // Read before m_running is cleared, or the time since the last clock update would be lost.
        at = clockLocked(monotonicNowNs());
        m_running = false;
        m_clockPosition = at;
    }
    // Sound already queued at the server is dropped; going on later starts
    // exactly where the pause was.
    requestSeek({at, 0, {}, true});
}

void ClipMediaPlayer::seek(double seconds, double toleranceBefore, double, SeekDone done)
{
    if (!m_source) {
        if (done) finishSeek(std::move(done), false);
        return;
    }
    // In a 10 s movie a request for 12 s goes to 10 s and one for -1 s to 0; NaN and infinity also
    // go to 0.
    const double target = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, std::max(m_probe.duration, 0.0));
    requestSeek({target, std::max(toleranceBefore, 0.0), std::move(done), false});
}

// Only the latest request counts: one still waiting is replaced and its callback gets false. The
// queues are emptied, and the new generation number makes both workers discard what they had in
// hand when the request came.
void ClipMediaPlayer::requestSeek(SeekRequest request)
{
    std::optional<SeekRequest> overtaken;
    {
        std::lock_guard lock(m_mutex);
        if (m_pendingSeek) overtaken = std::move(m_pendingSeek);
        m_seekTarget = request.target;
        m_pendingSeek = std::move(request);
        m_frames.clear();
        m_sound.clear();
        m_flushSound = true;
        ++m_soundGeneration;
    }
    m_wake.notify_all();
    if (overtaken && overtaken->done) finishSeek(std::move(overtaken->done), false);
}

// Called from the decoder thread too. Queuing makes the callback run later on the player's thread,
// outside m_mutex, so it may call the player again. The callback must not be empty; callers check
// that.
void ClipMediaPlayer::finishSeek(SeekDone done, bool finished)
{
    QMetaObject::invokeMethod(this, [done = std::move(done), finished] { done(finished); }, Qt::QueuedConnection);
}

void ClipMediaPlayer::setFrameDecorator(FrameDecorator decorator)
{
    std::lock_guard lk(m_decoratorLock);
    // Pictures are decorated when decoded, so those already queued keep the look of the former
    // decorator.
    m_decorator = decorator ? std::make_shared<FrameDecorator>(std::move(decorator)) : nullptr;
}

bool ClipMediaPlayer::hasFrameDecorator()
{
    std::lock_guard lk(m_decoratorLock);
    return m_decorator != nullptr;
}

// Runs on the decoder thread. The shared pointer is copied so that the decorator runs without the
// lock and stays alive if it is replaced during the call.
void ClipMediaPlayer::decorate(QImage &picture, double seconds)
{
    std::shared_ptr<FrameDecorator> decorator;
    {
        std::lock_guard lk(m_decoratorLock);
        decorator = m_decorator;
    }
    if (decorator) (*decorator)(picture, seconds);
}

// Entered and left with the lock held, but decodes without it. Returns false when a newer request
// or quitting overtook this one.
bool ClipMediaPlayer::land(std::unique_lock<std::mutex> &lock, SeekRequest request)
{
    m_seeking = true;
    m_ended = false;
    lock.unlock();
    // With target 5.0 s and tolerance 0.5 s the first picture from about 4.5 s on will do, which
    // saves decoding; the clock is still set to 5.0 s. A tolerance of 0 asks for the picture at
    // the target itself.
    const double from = std::max(0.0, request.target - request.toleranceBefore);
    m_source->seek(from);
    const double halfFrame = 0.5 / std::max(m_probe.frameRate, 1.0);
    std::optional<Frame> landed;
    std::vector<float> sound;
    double soundStart = request.target;
    bool ended = false;
    // Decode forward from the key frame to the first picture of the target.
    while (true) {
        {
            std::lock_guard check(m_mutex);
            // Checked before each decoding step, so quick successive seeks do not wait for the
            // outdated ones to finish.
            if (m_pendingSeek || m_quit) break;
        }
        MediaOutput out = m_source->next();
        if (out.kind == MediaOutput::Kind::end || out.kind == MediaOutput::Kind::error) {
            ended = true;
            break;
        }
        if (out.kind == MediaOutput::Kind::audio) {
            const double end = out.pts + out.duration;
            if (end <= request.target) continue;
            size_t skip = 0;
            // For target 5.0 s a block starting at 4.75 s loses 0.25 s, which is 12000 frames at
            // 48 kHz. Rounding to whole frames before multiplying by the channels keeps the
            // channels in order.
            if (out.pts < request.target)
                skip = static_cast<size_t>((request.target - out.pts) * kAudioSampleRate) * kAudioChannels;
            if (sound.empty()) soundStart = std::max(out.pts, request.target);
            if (skip < out.samples.size()) sound.insert(sound.end(), out.samples.begin() + long(skip), out.samples.end());
            // Without pictures the first sound past the target ends the search. With them, sound
            // met on the way is kept, since the decoder has already read past it.
            if (!m_probe.hasVideo) break;
            continue;
        }
        if (out.pts + halfFrame < from) continue;
        decorate(out.image, out.pts);
        landed = Frame{out.pts, std::move(out.image)};
        break;
    }
    lock.lock();
    m_seeking = false;
    // A request may have come in after the last check in the loop, so it is checked again under
    // the lock before anything is applied.
    if (m_pendingSeek || m_quit) {
        if (request.done) finishSeek(std::move(request.done), false);
        return false;
    }
    if (landed) m_current = std::move(landed->image);
    m_ended = ended;
    m_sound.assign(sound.begin(), sound.end());
    m_soundStart = soundStart;
    m_clockPosition = request.target;
    // Time spent decoding towards the target does not count as played.
    m_clockWallNs = monotonicNowNs();
    if (landed) QMetaObject::invokeMethod(this, &ClipMediaPlayer::frameChanged, Qt::QueuedConnection);
    if (request.done) finishSeek(std::move(request.done), true);
    return true;
}

void ClipMediaPlayer::decodeLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_pendingSeek) {
            SeekRequest request = std::move(*m_pendingSeek);
            m_pendingSeek.reset();
            land(lock, std::move(request));
            m_wake.notify_all();
            continue;
        }
        const bool full = m_frames.size() >= kMaxQueuedFrames ||
                          double(m_sound.size()) / kAudioChannels / kAudioSampleRate >= kMaxQueuedSoundSeconds;
        if (m_ended || full) {
            // Woken by a seek, by quitting, or when present() or audioLoop() has taken something.
            // The loop rechecks everything, so a needless wake-up does no harm.
            m_wake.wait(lock);
            continue;
        }
        const uint64_t generation = m_soundGeneration;
        lock.unlock();
        // Decoding runs without the lock so that the clock and the sound go on. After opening,
        // only this thread reads or seeks the source.
        MediaOutput out = m_source->next();
        if (out.kind == MediaOutput::Kind::video) decorate(out.image, out.pts);
        lock.lock();
        if (generation != m_soundGeneration) continue;  // a seek came in meanwhile
        switch (out.kind) {
        case MediaOutput::Kind::video:
            m_frames.push_back({out.pts, std::move(out.image)});
            break;
        case MediaOutput::Kind::audio:
            // m_soundStart is the time of the first queued sample: set here when the queue was
            // empty, moved on by audioLoop() as blocks are taken.
            if (m_sound.empty()) m_soundStart = out.pts;
            m_sound.insert(m_sound.end(), out.samples.begin(), out.samples.end());
            m_wake.notify_all();
            break;
        case MediaOutput::Kind::end:
        case MediaOutput::Kind::error:
            m_ended = true;
            break;
        }
    }
}

void ClipMediaPlayer::audioLoop()
{
    std::vector<float> block;
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_flushSound) {
            // Cleared before unlocking, so a seek that arrives during the flush sets it again and
            // causes another one.
            m_flushSound = false;
            lock.unlock();
            m_audio->flush();
            lock.lock();
            continue;
        }
        if (!m_running || m_seeking || m_pendingSeek || m_sound.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const size_t take = std::min(m_sound.size(), size_t(kSoundBlockFrames) * kAudioChannels);
        block.assign(m_sound.begin(), m_sound.begin() + long(take));
        m_sound.erase(m_sound.begin(), m_sound.begin() + long(take));
        const double blockStart = m_soundStart;
        m_soundStart += double(take / kAudioChannels) / kAudioSampleRate;
        const uint64_t generation = m_soundGeneration;
        m_wake.notify_all();  // room for the decoder
        lock.unlock();
        // Silence is written rather than nothing, so the output keeps driving the clock while
        // muted.
        if (m_muted) std::fill(block.begin(), block.end(), 0.0f);
        const bool ok = m_audio->write(block.data(), int(block.size() / kAudioChannels));
        const int64_t latency = m_audio->latencyNs();
        m_soundWritten = true;
        lock.lock();
        // After a seek this block belongs to the old place and would pull the clock back there.
        if (!ok || generation != m_soundGeneration) continue;
        // What is heard now sets the clock.
        const double heard = blockStart + double(block.size() / kAudioChannels) / kAudioSampleRate - toSeconds(latency);
        // A 10 ms block from 3.00 s with 50 ms of latency gives 2.96 s. Near the start this can be
        // negative; clockLocked() limits it to 0.
        m_clockPosition = heard;
        m_clockWallNs = monotonicNowNs();
    }
}

void ClipMediaPlayer::present()
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        const double now = clockLocked(monotonicNowNs());
        const double halfFrame = 0.5 / std::max(m_probe.frameRate, 1.0);
        int shown = 0;
        // At 25 pictures a second half a frame is 0.02 s, so at 2.00 s the picture for 2.02 s is
        // already due. When three are due at once the last one stays and two count as dropped.
        while (!m_frames.empty() && m_frames.front().pts <= now + halfFrame) {
            m_current = std::move(m_frames.front().image);
            m_frames.pop_front();
            ++shown;
        }
        if (shown > 1) m_dropped += shown - 1;
        changed = shown > 0;
    }
    if (changed) {
        m_wake.notify_all();
        // Emitted after the mutex is released, because a directly connected slot that calls
        // currentImage() or currentTime() locks it again.
        emit frameChanged();
    }
}
