/*
 * Feeds camera pictures to an MP4 writer and keeps the file only if it was completed with at least
 * one picture. Holding m_writer means the movie is open: finish and discard take it out under the
 * lock, after which appends are dropped and a second discard does nothing. Times are stored
 * relative to the first one, set by start or else by the first picture. WebcamSidecarTimeline is
 * separate and keeps frame times strictly increasing.
 */
#include "recording/camera/RecordingWebcamSidecarWriter.h"

#include "shared/CompanionFiles.h"
#include "shared/FileOps.h"
#include "recording/Mp4Writer.h"

#include <QFile>
#include <cmath>

QString RecordingWebcamSidecarWriter::sidecarURL(const QString &recordingPath)
{
    return companionfiles::webcamSidecarURL(recordingPath);
}

QSize RecordingWebcamSidecarWriter::evenPixelSize(QSizeF wanted)
{
    const auto side = [](double v) {
        // NaN and infinity become 2. After clamping, an odd side loses one pixel: 1281.4 rounds to
        // 1281 and gives 1280.
        long long n = std::isfinite(v) ? std::llround(v) : 2;
        n = std::clamp<long long>(n, 2, 16384);
        return int(n - n % 2);
    };
    return {side(wanted.width()), side(wanted.height())};
}

std::expected<std::unique_ptr<RecordingWebcamSidecarWriter>, AnyCaptureError>
RecordingWebcamSidecarWriter::create(const QString &path, int fps, QSizeF wanted)
{
    QFile::remove(path);
    std::unique_ptr<RecordingWebcamSidecarWriter> w(new RecordingWebcamSidecarWriter);
    w->m_path = path;
    w->m_size = evenPixelSize(wanted);
    Mp4WriterSettings settings;
    settings.path = path;
    settings.width = w->m_size.width();
    settings.height = w->m_size.height();
    settings.fps = fps < 2 ? 1 : fps;
    // Two bits per pixel of one frame, each second, whatever the frame rate: 1280×720 gives
    // 1,843,200. Widening first keeps the product out of int range.
    settings.bitRate = int64_t(w->m_size.width()) * w->m_size.height() * 2;
    auto writer = Mp4Writer::create(settings);
    if (!writer) {
        // The destructor won't do this here: m_writer is still null, so discard returns before its
        // own removal.
        QFile::remove(path);
        return std::unexpected(writer.error());
    }
    w->m_writer = std::move(*writer);
    return w;
}

RecordingWebcamSidecarWriter::~RecordingWebcamSidecarWriter()
{
    // Released without finishing: nothing half-written stays behind.
    discard();
}

void RecordingWebcamSidecarWriter::start(int64_t timeNs)
{
    std::lock_guard lk(m_lock);
    if (m_sessionStarted || !m_writer || m_writer->failure()) return;
    m_sessionStarted = true;
    m_firstPTS = timeNs;
}

void RecordingWebcamSidecarWriter::append(const QImage &frame, int64_t timeNs)
{
    std::lock_guard lk(m_lock);
    if (!m_writer || m_writer->failure() || frame.isNull()) return;
    if (!m_sessionStarted) {
        m_sessionStarted = true;
        m_firstPTS = timeNs;
    }
    // A picture from before the timeline's start would get a negative time. The difference is
    // passed on in microseconds.
    if (timeNs < *m_firstPTS) return;
    // The writer stretches the picture to the movie's size.
    if (m_writer->writeVideo(frame, (timeNs - *m_firstPTS) / 1000)) {
        ++m_appended;
        m_lastTime = timeNs;
    }
}

bool RecordingWebcamSidecarWriter::finish()
{
    std::unique_ptr<Mp4Writer> writer;
    bool started = false;
    {
        std::lock_guard lk(m_lock);
        // Taken out under the lock but completed outside it, so the camera's thread never waits in
        // append while the movie is being closed.
        writer = std::move(m_writer);
        started = m_sessionStarted && m_appended > 0;
    }
    if (m_path.isEmpty()) return false;
    if (writer && started) {
        if (writer->finish()) {
            fileops::setCompanionMarker(m_path);
            return true;
        }
    } else if (writer) {
        writer->cancel();
    }
    // The writer is destroyed before its file is removed, both after a failed finish and after a
    // cancel.
    writer.reset();
    QFile::remove(m_path);
    return false;
}

void RecordingWebcamSidecarWriter::discard()
{
    std::unique_ptr<Mp4Writer> writer;
    {
        std::lock_guard lk(m_lock);
        writer = std::move(m_writer);
    }
    // Null after finish, which is why the destructor leaves a completed movie in place.
    if (!writer) return;
    writer->cancel();
    writer.reset();
    QFile::remove(m_path);
}

bool RecordingWebcamSidecarWriter::sessionStarted() const
{
    std::lock_guard lk(m_lock);
    return m_sessionStarted;
}

int64_t RecordingWebcamSidecarWriter::framesAppended() const
{
    std::lock_guard lk(m_lock);
    return m_appended;
}

std::optional<int64_t> RecordingWebcamSidecarWriter::lastTime() const
{
    std::lock_guard lk(m_lock);
    return m_lastTime;
}

std::optional<int64_t> WebcamSidecarTimeline::relativeTime(std::optional<int64_t> timeNs, int64_t offsetNs,
                                                           int64_t earliestNs)
{
    if (!timeNs) return std::nullopt;
    int64_t r = *timeNs - offsetNs;
    if (r < earliestNs) return std::nullopt;
    // With the last result at 10,000,000 ns, a repeat of that time gives 11,666,666. A following
    // 11,000,000 is again not later and gives 13,333,332, so bunched frames keep their order.
    if (m_lastPTS && r <= *m_lastPTS) r = *m_lastPTS + kTickNs;
    m_lastPTS = r;
    return r;
}
