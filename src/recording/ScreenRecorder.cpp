#include "recording/ScreenRecorder.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "recording/AudioGain.h"
#include "recording/CaptureStage.h"
#include "recording/FrameTicker.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingMediaAccess.h"
#include "recording/ScreenFrameSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kFramePoolSize = 5;  // the stream queue depth: pictures waiting are lost to a kill

SystemError described(SystemError e)
{
    e.description = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(e.domain).arg(e.code).arg(e.localizedDescription);
    return e;
}

SystemError audioError(AudioSourceKind kind, const AudioCaptureError &error)
{
    SystemError e;
    e.domain = QStringLiteral("PulseAudio");
    e.code = static_cast<int>(error.kind) + 1;
    e.localizedDescription = (kind == AudioSourceKind::microphone ? QStringLiteral("The microphone could not be recorded: ")
                                                                  : QStringLiteral("System audio could not be recorded: ")) +
                             error.description;
    return described(std::move(e));
}

SystemError withSystemAudioInstead(SystemError e)
{
    if (!e.localizedDescription.endsWith(QLatin1Char('.'))) e.localizedDescription += QLatin1Char('.');
    e.localizedDescription += QStringLiteral(" System audio was recorded instead.");
    return described(std::move(e));
}

}  // namespace

ScreenRecorder::ScreenRecorder()
    : ScreenRecorder(platform::displays(), platform::windowList())
{
}

ScreenRecorder::ScreenRecorder(std::shared_ptr<DisplayProvider> displays, std::shared_ptr<WindowLister> windows)
    : m_displays(std::move(displays)), m_windows(std::move(windows)),
      m_audioFactory([](AudioSourceKind kind, const std::optional<QString> &device) {
          return platform::makeAudioCapture(kind, device);
      }),
      m_webcamStyle(WebcamPiPCompositor::Style::fromRecordingConfig(RecordingConfig{})), m_camera(m_displays)
{
}

ScreenRecorder::~ScreenRecorder()
{
    if (m_isRecording.load() || m_captureThread.joinable() || m_output.isOpen()) {
        // Leaving with a recording running: finish it so the file stays usable.
        (void)stop();
    }
    std::lock_guard lk(m_lifecycle);
    tearDownLocked();
}

void ScreenRecorder::setOnUnexpectedStop(std::function<void(const AnyCaptureError &)> callback)
{
    std::lock_guard lk(m_state);
    m_onUnexpectedStop = std::move(callback);
}

void ScreenRecorder::setAudioCaptureFactory(AudioCaptureFactory factory) { m_audioFactory = std::move(factory); }
void ScreenRecorder::setWebcamFactory(WebcamFactory factory) { m_camera.setFactory(std::move(factory)); }
void ScreenRecorder::setWebcamCompositor(WebcamFrameCompositor compositor) { m_webcamCompositor = std::move(compositor); }

RecordingConfig ScreenRecorder::activeConfig() const
{
    std::lock_guard lk(m_state);
    return m_activeConfig;
}

RecordingAudioPolicy ScreenRecorder::audioPolicy() const
{
    std::lock_guard lk(m_state);
    return m_audioPolicy;
}

bool ScreenRecorder::isWindowCapture() const
{
    std::lock_guard lk(m_state);
    return m_isWindowCapture;
}

QSize ScreenRecorder::outputSize() const
{
    std::lock_guard lk(m_state);
    return m_outputSize;
}

WebcamPiPCompositor::Style ScreenRecorder::webcamStyle() const
{
    std::lock_guard lk(m_state);
    return m_webcamStyle;
}

ScreenRecorder::Counters ScreenRecorder::counters() const
{
    std::lock_guard lk(m_state);
    return m_counters;
}

// ---- start -------------------------------------------------------------

std::expected<void, AnyCaptureError> ScreenRecorder::startSession(const QString &outputURL, uint32_t displayID,
                                                                  const std::optional<QRectF> &cropRect,
                                                                  const RecordingConfig &config,
                                                                  const std::optional<uint32_t> &windowID)
{
    auto prepared = prepareSession(outputURL, displayID, cropRect, config, windowID);
    if (prepared) begin(monotonicNowNs());
    return prepared;
}

std::expected<void, AnyCaptureError> ScreenRecorder::prepareSession(const QString &outputURL, uint32_t displayID,
                                                                    const std::optional<QRectF> &cropRect,
                                                                    const RecordingConfig &config,
                                                                    const std::optional<uint32_t> &windowID)
{
    {
        std::unique_lock lk(m_lifecycle);
        if (m_isRecording.load()) return std::unexpected(AnyCaptureError(RecordingError::alreadyRecording));
        auto started = startSequence(outputURL, displayID, cropRect, config, windowID);
        if (!started) {
            tearDownLocked();
            QFile::remove(outputURL);
            return started;
        }
    }
    // Ready once the capture thread has taken its first picture. It gives up
    // by itself after a bounded number of looks, so this wait ends however
    // slowly a busy machine gets there.
    AnyCaptureError failure(RecordingError::writerFailed);
    {
        std::unique_lock lk(m_state);
        m_stateCv.wait(lk, [&] { return m_teardown || m_captureReady || m_captureFailure; });
        if (m_captureReady && !m_teardown) return {};
        if (m_captureFailure) failure = *m_captureFailure;
    }
    std::lock_guard lk(m_lifecycle);
    m_isRecording = false;
    tearDownLocked();
    QFile::remove(outputURL);
    return std::unexpected(failure);
}

void ScreenRecorder::begin(int64_t originNs)
{
    std::lock_guard lk(m_state);
    if (!m_isRecording.load() || m_teardown || !m_timeline.begin(originNs)) return;
    m_stateCv.notify_all();
}

std::optional<int64_t> ScreenRecorder::awaitOpening()
{
    std::unique_lock lk(m_state);
    m_stateCv.wait(lk, [&] { return m_timeline.opened() || m_teardown || !m_isRecording.load(); });
    if (!m_timeline.opened()) return std::nullopt;
    return m_timeline.origin();
}

void ScreenRecorder::openAt(int64_t takenNs)
{
    std::optional<int64_t> origin;
    {
        std::lock_guard lk(m_state);
        origin = m_timeline.open(takenNs);
        m_stateCv.notify_all();
    }
    // The camera movie shares the recording's timeline.
    if (origin) m_camera.began(*origin);
    placeHeldSound();
}

void ScreenRecorder::openAudio(const RecordingConfig &config)
{
    // The microphone counts as available when the sound server opens it;
    // with both switches on the microphone wins.
    RecordingAudioPolicy policy = RecordingAudioPolicy::none;
    std::optional<AnyCaptureError> failure;
    auto attempt = [&](AudioSourceKind kind, const std::optional<QString> &device) -> bool {
        if (!m_audioFactory) return false;
        auto capture = m_audioFactory(kind, device);
        if (!capture) return false;
        auto ok = capture->start([this](AudioChunk &&chunk) { handleAudio(std::move(chunk)); },
                                 [this, kind](const AudioCaptureError &e) {
                                     std::lock_guard lk(m_state);
                                     if (!m_audioFailure) m_audioFailure = AnyCaptureError(audioError(kind, e));
                                     m_audioAppendEnabled = false;
                                     m_stateCv.notify_all();
                                 });
        if (!ok) {
            if (!failure) failure = AnyCaptureError(audioError(kind, ok.error()));
            return false;
        }
        m_audio = std::move(capture);
        return true;
    };
    if (config.microphoneEnabled && attempt(AudioSourceKind::microphone, std::nullopt))
        policy = RecordingAudioPolicy::microphoneOnly;
    else if (config.systemAudioEnabled && attempt(AudioSourceKind::systemAudio, std::nullopt))
        policy = RecordingAudioPolicy::systemOnly;
    // The user is told what the file holds, not only what it lacks.
    if (policy == RecordingAudioPolicy::systemOnly && failure && config.microphoneEnabled)
        if (auto *e = std::get_if<SystemError>(&*failure)) *e = withSystemAudioInstead(*e);
    std::lock_guard lk(m_state);
    m_audioPolicy = policy;
    m_activeConfig.microphoneEnabled = policy == RecordingAudioPolicy::microphoneOnly;
    m_activeConfig.systemAudioEnabled = policy == RecordingAudioPolicy::systemOnly;
    m_audioFailure = failure;
}

std::expected<void, AnyCaptureError> ScreenRecorder::startSequence(const QString &outputURL, uint32_t displayID,
                                                                   const std::optional<QRectF> &cropRect,
                                                                   const RecordingConfig &config,
                                                                   const std::optional<uint32_t> &windowID)
{
    QFile::remove(outputURL);
    {
        std::lock_guard lk(m_state);
        m_activeConfig = config;
        m_audioFailure.reset();
        m_teardown = false;
        m_webcamStyle = WebcamPiPCompositor::Style::fromRecordingConfig(config);
    }

    // The encoder first: without the media module nothing can be recorded,
    // and the user is told which libraries are missing.
    const auto media = recordingMedia();
    if (!media) return std::unexpected(media.error());
    m_media = *media;

    // Screen content next: without an X server there is nothing to record.
    if (!platform::displayServerReachable()) return std::unexpected(AnyCaptureError(recordingStreamError(-3805, QStringLiteral("Cannot connect to the X server."))));
    const std::vector<DisplayInfo> displays = m_displays->displays();
    if (displays.empty()) return std::unexpected(AnyCaptureError(RecordingError::noDisplay));
    DisplayInfo display = displays.front();
    for (const auto &d : displays)
        if (d.id == displayID) {
            display = d;
            break;
        }
    std::optional<WindowInfo> window;
    if (windowID) {
        for (const auto &w : m_windows->windows())
            if ((w.id == *windowID || w.frameId == *windowID) && w.viewable && !w.minimized) {
                window = w;
                break;
            }
    }
    const auto plan = planRecordingOutput(displays, display, displayID, cropRect, window, config);
    if (!plan)
        return std::unexpected(
            AnyCaptureError(recordingStreamError(-3802, QStringLiteral("The area to record lies outside the display."))));

    // Sound next, so that the file declares only the streams that run.
    {
        // The source's deliveries count from its opening, and what it
        // hands over before the recording opens waits for it.
        std::lock_guard lk(m_state);
        m_timeline.reset(plan->fps, monotonicNowNs());
        m_audioClosed = false;
        m_heldSound.clear();
        m_heldFrames = 0;
        m_soundArrivals.reset(monotonicNowNs());
    }
    openAudio(config);

    Mp4WriterSettings settings;
    settings.path = outputURL;
    settings.width = plan->outputSize.width();
    settings.height = plan->outputSize.height();
    settings.fps = plan->fps;
    settings.bitRate = plan->bitRate;
    settings.withAudio = m_audio != nullptr;
    if (auto opened = m_output.open(*m_media, settings, kFramePoolSize); !opened) return opened;
    m_outputURL = outputURL;

    {
        std::lock_guard lk(m_state);
        m_isWindowCapture = plan->isWindowCapture;
        m_outputSize = plan->outputSize;
        m_didReceiveFrame = false;
        m_captureReady = false;
        m_captureFailure.reset();
        m_audioAppendEnabled = m_audio != nullptr;
        m_audioReachedStop = false;
        m_cameraDrawn.reset();
        m_interruptionReported = false;
        m_diskFull = false;
        m_audioDrift.reset();
        m_counters = {};
    }
    m_isRecording = true;

    m_camera.reset();
    // The panel is up before the camera runs; it goes again when the
    // camera doesn't.
    m_camera.showPreview(config, webcamStyle(), display.id);
    if (config.webcamEnabled && !m_camera.start(config.webcamDeviceID)) {
        std::lock_guard lk(m_state);
        m_activeConfig.webcamEnabled = false;
    }

    m_output.start([this](bool ok, const Mp4Writer &writer) {
        {
            std::lock_guard lk(m_state);
            if (ok) {
                ++m_counters.written;
                return;
            }
            m_audioAppendEnabled = false;
        }
        writerFailed(writer);
    });
    m_stopCapture = false;
    const uint32_t frameWindow = window ? window->frameId : 0;
    m_captureThread = std::thread([this, p = *plan, displayID = display.id, frameWindow, cursor = config.showCursor] {
        captureLoop(p, displayID, frameWindow, cursor);
    });
    if (activeConfig().webcamEnabled)
        m_camera.arm(activeConfig(), webcamStyle(), outputURL, display.id, [this] { return cameraTimeline(); });
    return {};
}

// ---- capture -----------------------------------------------------------

void ScreenRecorder::captureLoop(RecordingOutputPlan plan, uint32_t displayID, uint32_t frameWindowId, bool showCursor)
{
    const bool live = [&] {
        std::lock_guard lk(m_state);
        return m_activeConfig.webcamEnabled && m_activeConfig.webcamPlacement != QLatin1String("afterRecording");
    }();
    // A camera drawn into every picture changes only the bubble: pictures
    // are kept between frames with it too (the capture stage keeps the
    // bubble out of the kept picture).
    ScreenFrameSource source(plan, frameWindowId, showCursor, m_displays, displayID, true);
    std::optional<CaptureStage::Camera> camera;
    if (live && m_camera.source() && m_webcamCompositor)
        camera = CaptureStage::Camera{m_camera.source(), m_webcamCompositor, webcamStyle()};
    const bool drawsCamera = camera.has_value();
    CaptureStage stage(*m_media, source, std::move(camera));
    if (!primeAndAwaitBegin(stage)) return;
    if (drawsCamera) {
        std::lock_guard lk(m_state);
        m_cameraDrawn = false;
    }

    FrameTicker ticker(plan.fps);
    int closingLooks = 0;  // at the closing picture: ticks with nothing to show
    bool opened = false;
    for (bool closed = false; !closed;) {
        if (waitWhilePaused()) ticker.restart();
        if (const int64_t missed = ticker.wait()) {
            // Ticks that passed while capture was busy.
            std::lock_guard lk(m_state);
            m_counters.dropped += missed;
            m_counters.captureBehind += missed;
        }
        if (m_stopCapture.load()) break;
        bool last = false;
        {
            // Once the user has stopped, one more picture closes the
            // recording at the moment of the stop (after the first, which
            // opens it); none when it was paused, or when the screen has had
            // nothing to show for a while.
            std::lock_guard lk(m_state);
            if (m_timeline.stopAt()) {
                if (m_timeline.pausing()) break;
                last = m_timeline.hasPicture();
                if (last && ++closingLooks > 10) break;
            }
        }
        const int64_t now = monotonicNowNs();
        if (auto lost = source.checkDisplay(now)) {
            reportInterruption(*lost);
            return;
        }
        // The writer is behind: a frame is skipped, memory stays put. The
        // last picture waits for it, as it closes the recording.
        const int slot = last ? m_output.queue().acquireWaiting() : m_output.queue().acquire();
        if (slot < 0) {
            std::lock_guard lk(m_state);
            ++m_counters.dropped;
            ++m_counters.writerBehind;
            continue;
        }
        const int64_t t = monotonicNowNs();
        if (!std::exchange(opened, true)) openAt(t);
        const CaptureStage::Outcome outcome = stage.fill(slot, *m_output.queue().frame(slot));
        if (outcome != CaptureStage::Outcome::filled) {
            m_output.queue().giveBack(slot);
            if (outcome == CaptureStage::Outcome::failed) {
                reportInterruption(stage.error());
                return;
            }
            continue;
        }
        {
            std::lock_guard lk(m_state);
            ++m_counters.grabbed;
            if (stage.drewCamera()) m_cameraDrawn = true;
        }
        handleFrame(slot, t, last);
        fillQuietSound(t);
        closed = last;
    }
}

bool ScreenRecorder::primeAndAwaitBegin(CaptureStage &stage)
{
    // The first picture is taken before the recording begins: a recording
    // that can't see the screen fails its start. 50 looks, 20 ms apart, for
    // a window that has nothing to show for a moment.
    const int slot = m_output.queue().acquire();
    const CaptureStage::Outcome first = stage.prime(slot, slot >= 0 ? m_output.queue().frame(slot) : nullptr, 50, 20);
    if (slot >= 0) m_output.queue().giveBack(slot);
    std::unique_lock lk(m_state);
    if (first == CaptureStage::Outcome::filled) m_captureReady = true;
    else if (first == CaptureStage::Outcome::failed) m_captureFailure = AnyCaptureError(stage.error());
    else m_captureFailure = AnyCaptureError(RecordingError::writerFailed);
    m_stateCv.notify_all();
    if (!m_captureReady) return false;
    m_stateCv.wait(lk, [&] {
        return m_timeline.began() || m_teardown || m_stopCapture.load() || m_timeline.stopAt().has_value();
    });
    return m_timeline.began() && !m_teardown && !m_stopCapture.load();
}

bool ScreenRecorder::waitWhilePaused()
{
    // Nothing is grabbed or converted while paused: the thread sleeps until
    // the recording resumes or ends.
    std::unique_lock lk(m_state);
    const auto ended = [&] { return !m_timeline.paused() || m_teardown || m_stopCapture.load() || m_timeline.stopAt(); };
    if (ended()) return false;
    m_stateCv.wait(lk, ended);
    return true;
}

void ScreenRecorder::handleFrame(int slot, int64_t rawNs, bool last)
{
    RecordingTimeline::Picture place;
    {
        std::lock_guard lk(m_state);
        if (!m_teardown) place = m_timeline.placePicture(rawNs, last);
        if (place.fate != RecordingTimeline::Picture::Fate::notRecording) m_didReceiveFrame = true;
        if (place.fate == RecordingTimeline::Picture::Fate::leftOut) ++m_counters.dropped;
        if (place.fate == RecordingTimeline::Picture::Fate::placed) ++m_counters.captured;
    }
    if (place.fate != RecordingTimeline::Picture::Fate::placed) {
        m_output.queue().giveBack(slot);
        return;
    }
    m_output.queue().pushFrame(slot, place.ptsUs);
}

void ScreenRecorder::handleAudio(AudioChunk &&chunk)
{
    const int64_t arrivalNs = monotonicNowNs();
    std::lock_guard order(m_soundOrder);
    std::deque<HeldSound> held;
    {
        std::lock_guard lk(m_state);
        m_soundArrivals.heard(arrivalNs, chunk.captureTimeNs,
                              static_cast<int64_t>(chunk.frames()) * 1'000'000'000 / kAudioSampleRate);
        m_stateCv.notify_all();
        if (!m_timeline.opened() && !m_audioClosed) {
            // A source that hands over seconds at once can give, before the
            // recording opens, sound of the time after it: the sound waits
            // for the opening, and its time decides.
            m_heldFrames += chunk.frames();
            m_heldSound.push_back({arrivalNs, std::move(chunk)});
            while (m_heldFrames > kHeldSoundFrames) {
                m_heldFrames -= m_heldSound.front().chunk.frames();
                m_heldSound.pop_front();
            }
            return;
        }
        held.swap(m_heldSound);
        m_heldFrames = 0;
    }
    for (HeldSound &h : held) placeSound(std::move(h.chunk), h.arrivalNs);
    placeSound(std::move(chunk), arrivalNs);
}

void ScreenRecorder::placeHeldSound()
{
    std::lock_guard order(m_soundOrder);
    std::deque<HeldSound> held;
    {
        std::lock_guard lk(m_state);
        held.swap(m_heldSound);
        m_heldFrames = 0;
    }
    for (HeldSound &h : held) placeSound(std::move(h.chunk), h.arrivalNs);
}

void ScreenRecorder::placeSound(AudioChunk &&chunk, int64_t arrivalNs)
{
    double gain = 1;
    int64_t outNs = 0;
    {
        // Sound sources deliver late (a source may hand over seconds at
        // once), so each block is judged by when it was captured, corrected
        // for the drift of the sound card's clock: blocks from a paused
        // stretch are dropped, the others take the time offset of the
        // stretch they were captured in.
        std::lock_guard lk(m_state);
        if (m_audioClosed || !m_timeline.opened() || !m_audioAppendEnabled) return;
        const int64_t tc = m_audioDrift.correct(chunk.captureTimeNs, arrivalNs, chunk.frames());
        const RecordingTimeline::Sound place = m_timeline.placeSound(tc);
        if (place.fate == RecordingTimeline::Sound::Fate::pastStop) {
            m_audioReachedStop = true;
            m_stateCv.notify_all();
            return;
        }
        if (place.fate != RecordingTimeline::Sound::Fate::placed) return;
        outNs = place.outNs;
        gain = m_audioPolicy == RecordingAudioPolicy::microphoneOnly ? m_activeConfig.micGain : m_activeConfig.systemGain;
        if (place.keepFrames && *place.keepFrames < chunk.frames())
            chunk.samples.resize(static_cast<size_t>(std::max<int64_t>(*place.keepFrames, 0)) * 2);
    }
    applyGainToPCMBuffer(chunk.samples.data(), chunk.samples.size(), gain);
    m_output.queue().pushAudio(outNs, std::move(chunk.samples));
}

void ScreenRecorder::fillQuietSound(int64_t nowNs)
{
    int64_t outNs = 0;
    {
        std::lock_guard lk(m_state);
        // Also after the source failed: the file's sound track goes on, silent.
        if (m_audioPolicy == RecordingAudioPolicy::none || m_audioClosed || !m_timeline.opened()) return;
        const std::optional<int64_t> silentBefore = m_soundArrivals.silentBefore(nowNs);
        if (!silentBefore) return;
        const RecordingTimeline::Sound place = m_timeline.placeSound(*silentBefore);
        if (place.fate != RecordingTimeline::Sound::Fate::placed) return;
        outNs = place.outNs;
    }
    m_output.queue().pushSilenceUntil(outNs);
}

void ScreenRecorder::writerFailed(const Mp4Writer &writer)
{
    // Runs on the writer thread, which owns the writer until stop collects it.
    if (!writer.diskFull() || !writer.failure()) return;
    const auto *error = std::get_if<SystemError>(&*writer.failure());
    {
        std::lock_guard lk(m_state);
        if (m_diskFull) return;
        m_diskFull = true;
    }
    // Nothing more can be written: what follows would only be lost.
    m_stopCapture = true;
    if (error) reportInterruption(*error, true);
}

void ScreenRecorder::reportInterruption(const SystemError &error, bool diskFull)
{
    std::function<void(const AnyCaptureError &)> callback;
    {
        std::lock_guard lk(m_state);
        if (!m_isRecording.load() || m_teardown || m_interruptionReported) return;
        m_interruptionReported = true;
        callback = m_onUnexpectedStop;
    }
    if (diskFull)
        qCCritical(lcRecording, "the disk is full; stopping the recording: %s", qUtf8Printable(error.localizedDescription));
    else
        qCCritical(lcRecording, "SCStream stopped unexpectedly: %s", qUtf8Printable(error.localizedDescription));
    if (!callback) return;
    if (auto *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, [callback, error] { callback(AnyCaptureError(error)); }, Qt::QueuedConnection);
    }
}
