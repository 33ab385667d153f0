#include "recording/ScreenRecorder.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "recording/AudioGain.h"
#include "recording/FrameConverter.h"
#include "recording/FrameTicker.h"
#include "recording/Mp4Writer.h"
#include "recording/ScreenFrameSource.h"
#include "recording/camera/WebcamPiPPreviewController.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFramePoolSize = 8;  // the stream queue depth

SystemError audioError(AudioSourceKind kind, const AudioCaptureError &error)
{
    SystemError e;
    e.domain = QStringLiteral("PulseAudio");
    e.code = static_cast<int>(error.kind) + 1;
    e.localizedDescription = (kind == AudioSourceKind::microphone ? QStringLiteral("The microphone could not be recorded: ")
                                                                  : QStringLiteral("System audio could not be recorded: ")) +
                             error.description;
    e.description = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(e.domain).arg(e.code).arg(e.localizedDescription);
    return e;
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
      m_webcamStyle(WebcamPiPCompositor::Style::fromRecordingConfig(RecordingConfig{}))
{
}

ScreenRecorder::~ScreenRecorder()
{
    if (m_isRecording.load() || m_captureThread.joinable() || m_writer) {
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
void ScreenRecorder::setWebcamFactory(WebcamFactory factory) { m_webcamFactory = std::move(factory); }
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
    // The recording counts as started once its first frame has been taken:
    // 50 looks, 20 ms apart.
    {
        std::unique_lock lk(m_state);
        m_stateCv.wait_for(lk, std::chrono::milliseconds(1000), [&] { return m_teardown || m_didReceiveFrame; });
        if (m_teardown) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
        if (m_didReceiveFrame) return {};
    }
    std::lock_guard lk(m_lifecycle);
    {
        std::lock_guard st(m_state);
        if (m_didReceiveFrame && !m_teardown) return {};
        if (m_teardown) return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    }
    m_isRecording = false;
    tearDownLocked();
    QFile::remove(outputURL);
    return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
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

    // Screen content first: without an X server there is nothing to record.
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
    openAudio(config);

    Mp4WriterSettings settings;
    settings.path = outputURL;
    settings.width = plan->outputSize.width();
    settings.height = plan->outputSize.height();
    settings.fps = plan->fps;
    settings.bitRate = plan->bitRate;
    settings.withAudio = m_audio != nullptr;
    auto writer = Mp4Writer::create(settings);
    if (!writer) return std::unexpected(writer.error());
    m_writer = std::move(*writer);
    m_outputURL = outputURL;

    {
        std::lock_guard lk(m_state);
        m_isWindowCapture = plan->isWindowCapture;
        m_outputSize = plan->outputSize;
        m_fps = plan->fps;
        m_lastFrameSlot.reset();
        m_isPaused = false;
        m_awaitingResumeFrame = false;
        m_sessionStarted = false;
        m_didReceiveFrame = false;
        m_audioAppendEnabled = m_audio != nullptr;
        m_firstPTS.reset();
        m_lastPTS.reset();
        m_lastRawPTS.reset();
        m_pausedOffsetNs = 0;
        m_pauseBeganNs.reset();
        m_pausedAccumulated = 0;
        m_startedAtNs = monotonicNowNs();
        m_segments.clear();
        m_audioStopNs.reset();
        m_audioReachedStop = false;
        m_audioClosed = false;
        m_awaitingResumeFrameWasSet = false;
        m_interruptionReported = false;
        m_diskFull = false;
        m_audioDrift.reset();
        m_counters = {};
    }
    if (!m_encode.allocate(plan->outputSize, kFramePoolSize))
        return std::unexpected(AnyCaptureError(RecordingError::writerFailed));
    m_isRecording = true;

    {
        std::lock_guard lk(m_state);
        m_webcamSidecarArmed = false;
        m_webcamTimeline = {};
        m_webcamLost = false;
        m_webcamFailure.reset();
    }
    // The panel is up before the camera runs; it goes again when the
    // camera doesn't.
    if (config.webcamEnabled && config.webcamLivePreview && m_previewAllowed) {
        m_webcamPreview = std::make_unique<WebcamPiPPreviewController>(m_displays);
        m_webcamPreview->show(webcamStyle(), display.id);
    }
    if (config.webcamEnabled) startWebcam();
    if (!activeConfig().webcamEnabled) m_webcamPreview.reset();

    m_encode.start(m_writer.get(), [this, writer = m_writer.get()](bool ok) {
        {
            std::lock_guard lk(m_state);
            if (ok) {
                ++m_counters.written;
                return;
            }
            m_audioAppendEnabled = false;
        }
        writerFailed(*writer);
    });
    m_stopCapture = false;
    const uint32_t frameWindow = window ? window->frameId : 0;
    m_captureThread = std::thread([this, p = *plan, displayID = display.id, frameWindow, cursor = config.showCursor] {
        captureLoop(p, displayID, frameWindow, cursor);
    });
    if (activeConfig().webcamEnabled && m_webcam) armWebcam(outputURL, display.id);
    return {};
}

// ---- capture -----------------------------------------------------------

void ScreenRecorder::captureLoop(RecordingOutputPlan plan, uint32_t displayID, uint32_t frameWindowId, bool showCursor)
{
    // The pointer and the camera are drawn into the grabbed picture and it
    // goes to the encoder's format in one pass, so a frame is never copied in
    // between.
    FrameConverter converter;
    const bool live = [&] {
        std::lock_guard lk(m_state);
        return m_activeConfig.webcamEnabled && m_activeConfig.webcamPlacement != QLatin1String("afterRecording");
    }();
    // A camera drawn into every picture changes it every frame: such
    // pictures are not kept between frames.
    ScreenFrameSource source(plan, frameWindowId, showCursor, m_displays, displayID, !live);
    // With the picture kept between frames, each of the encoder's frames
    // keeps its conversion too: it is converted again only where the
    // pictures changed since it was last filled.
    ChangeHistory history;
    std::vector<uint64_t> slotHolds;  // the picture each frame holds, 0 when unknown
    const WebcamPiPCompositor::Style style = webcamStyle();
    source.prime();
    if (source.followsChanges()) {
        // The first picture is read and converted whole before the timeline
        // starts, and with it the shared memory and the converter are set
        // up: the first frames on the timeline cost what every frame costs.
        const int slot = m_encode.acquire();
        if (slot >= 0) {
            if (auto first = source.grab(); first && *first) {
                const QImage &picture = **first;
                history.add(source.changes());
                if (converter.convert(picture.constBits(), static_cast<int>(picture.bytesPerLine()), picture.width(),
                                      picture.height(), m_encode.frame(slot))) {
                    slotHolds.resize(static_cast<size_t>(slot) + 1, 0);
                    slotHolds[static_cast<size_t>(slot)] = history.current();
                }
            }
            m_encode.giveBack(slot);
        }
    }
    FrameTicker ticker(plan.fps);

    while (!m_stopCapture.load()) {
        if (waitWhilePaused()) ticker.restart();
        if (const int64_t missed = ticker.wait()) {
            // Ticks that passed while capture was busy.
            std::lock_guard lk(m_state);
            m_counters.dropped += missed;
        }
        if (m_stopCapture.load()) break;
        const int64_t now = monotonicNowNs();
        if (auto lost = source.checkDisplay(now)) {
            reportInterruption(*lost);
            return;
        }
        const int slot = m_encode.acquire();
        if (slot < 0) {
            // The writer is behind: this frame is skipped, memory stays put.
            std::lock_guard lk(m_state);
            ++m_counters.dropped;
            continue;
        }
        const int64_t t = monotonicNowNs();
        auto grabbed = source.grab();
        if (!grabbed || !*grabbed) {
            m_encode.giveBack(slot);
            if (!grabbed) {
                reportInterruption(grabbed.error());
                return;
            }
            continue;
        }
        QImage &picture = **grabbed;
        {
            std::lock_guard lk(m_state);
            ++m_counters.grabbed;
        }
        if (live && m_webcam && m_webcamCompositor) {
            if (auto camera = m_webcam->copyLatestFrame()) m_webcamCompositor(picture, *camera, style);
        }
        AVFrame *out = m_encode.frame(slot);
        bool converted = false;
        if (source.followsChanges()) {
            history.add(source.changes());
            if (slotHolds.size() <= static_cast<size_t>(slot)) slotHolds.resize(static_cast<size_t>(slot) + 1, 0);
            uint64_t &holds = slotHolds[static_cast<size_t>(slot)];
            const auto changed = history.since(holds);
            converted = changed ? converter.convertChanges(picture.constBits(), static_cast<int>(picture.bytesPerLine()),
                                                           picture.width(), picture.height(), *changed, out)
                                : converter.convert(picture.constBits(), static_cast<int>(picture.bytesPerLine()),
                                                    picture.width(), picture.height(), out);
            // A frame that failed halfway holds nothing known.
            holds = converted ? history.current() : 0;
        } else {
            converted = converter.convert(picture.constBits(), static_cast<int>(picture.bytesPerLine()),
                                          picture.width(), picture.height(), out);
        }
        if (!converted) {
            m_encode.giveBack(slot);
            continue;
        }
        handleFrame(slot, t);
    }
}

bool ScreenRecorder::waitWhilePaused()
{
    // Nothing is grabbed or converted while paused: the thread sleeps until
    // the recording resumes or ends.
    std::unique_lock lk(m_state);
    if (!m_isPaused || m_teardown || m_stopCapture.load()) return false;
    m_stateCv.wait(lk, [&] { return !m_isPaused || m_teardown || m_stopCapture.load(); });
    return true;
}

void ScreenRecorder::handleFrame(int slot, int64_t rawNs)
{
    int64_t ptsUs = 0;
    {
        std::lock_guard lk(m_state);
        if (m_teardown || m_isPaused) {
            m_encode.giveBack(slot);
            return;
        }
        const double frameNs = 1e9 / std::max(1, m_fps);
        if (m_awaitingResumeFrame) {
            // The pause leaves the timeline: the first frame after it follows
            // the last one before it by one frame, the least time two
            // pictures of the movie can lie apart.
            if (m_lastRawPTS) m_pausedOffsetNs += (rawNs - *m_lastRawPTS) - std::llround(frameNs);
            m_awaitingResumeFrame = false;
            m_awaitingResumeFrameWasSet = true;
        }
        const bool resumed = m_awaitingResumeFrameWasSet;
        m_awaitingResumeFrameWasSet = false;
        m_lastRawPTS = rawNs;
        const int64_t t = rawNs - m_pausedOffsetNs;
        if (!m_sessionStarted) {
            m_sessionStarted = true;
            m_firstPTS = t;
            m_segments.push_back({rawNs, std::nullopt, 0});
            // The camera movie starts with the recording's first frame.
            if (m_webcamSidecar) {
                m_webcamSidecar->start(t);
                m_webcamSidecarArmed = true;
            }
            m_stateCv.notify_all();
        } else if (resumed) {
            m_segments.push_back({rawNs, std::nullopt, m_pausedOffsetNs});
        }
        m_lastPTS = t;
        m_didReceiveFrame = true;
        // Each picture takes the frame slot nearest its time. One that falls
        // into the slot of the picture before it (that one was taken late)
        // is left out: two pictures at one time make the movie's timestamps
        // stop increasing for every player that counts in frames, and
        // moving a picture to a later slot would put it behind its sound.
        const int64_t frameSlot = std::llround(double(t - *m_firstPTS) / frameNs);
        if (m_lastFrameSlot && frameSlot <= *m_lastFrameSlot) {
            ++m_counters.dropped;
            m_encode.giveBack(slot);
            return;
        }
        m_lastFrameSlot = frameSlot;
        ptsUs = std::llround(double(frameSlot) * frameNs / 1000.0);
        ++m_counters.captured;
    }
    m_encode.pushFrame(slot, ptsUs);
}

void ScreenRecorder::handleAudio(AudioChunk &&chunk)
{
    const int64_t arrivalNs = monotonicNowNs();
    double gain = 1;
    int64_t outNs = 0;
    {
        // Sound sources deliver late (a source may hand over seconds at
        // once), so each block is judged by when it was captured, corrected
        // for the drift of the sound card's clock: blocks from a paused
        // stretch are dropped, the others take the time offset of the
        // stretch they were captured in.
        std::lock_guard lk(m_state);
        if (m_audioClosed || !m_sessionStarted || !m_audioAppendEnabled) return;
        const int64_t tc = m_audioDrift.correct(chunk.captureTimeNs, arrivalNs, chunk.frames());
        if (m_audioStopNs && tc >= *m_audioStopNs) {
            m_audioReachedStop = true;
            m_stateCv.notify_all();
            return;
        }
        const Segment *segment = nullptr;
        for (const auto &seg : m_segments)
            if (tc >= seg.startNs && (!seg.endNs || tc < *seg.endNs)) segment = &seg;
        if (!segment) return;
        if (!segment->endNs && (m_isPaused || m_awaitingResumeFrame)) return;  // after the pause began
        outNs = tc - segment->offsetNs - *m_firstPTS;
        gain = m_audioPolicy == RecordingAudioPolicy::microphoneOnly ? m_activeConfig.micGain : m_activeConfig.systemGain;
    }
    applyGainToPCMBuffer(chunk.samples.data(), chunk.samples.size(), gain);
    m_encode.pushAudio(outNs, std::move(chunk.samples));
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
