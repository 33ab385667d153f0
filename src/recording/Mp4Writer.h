#pragma once
#include "shared/CaptureErrors.h"
#include "modules/media/api/RecordingWriter.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

// One MP4 (H.264, AAC) written by the media module: in fragments of a
// quarter second while recording, so what was recorded plays even when the
// process never gets to finish; finishing turns it into an ordinary MP4 with
// its index first, without encoding anything again. Not thread-safe: one
// thread owns it from creation to finish. Creating one opens the media
// module: never on the GUI thread.
class Mp4Writer {
public:
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer &) = delete;
    Mp4Writer &operator=(const Mp4Writer &) = delete;

    // Creates the file and writes its header; every stream is declared here.
    // Without the media module, says why recording can't be done.
    static std::expected<std::unique_ptr<Mp4Writer>, AnyCaptureError> create(const Mp4WriterSettings &settings);

    // A BGRA picture of any size (scaled to the output size) at `ptsUs`
    // microseconds after the start of the file. Times must rise. Pictures
    // land on the frame-rate grid: each takes the frame slot nearest its
    // time, or the slot after the previous picture's when that one is taken.
    bool writeVideo(const QImage &picture, int64_t ptsUs) { return m_writer->writeVideo(picture, ptsUs); }
    // A frame of the output size made by the media module; the encoder
    // copies it, so the caller may reuse it once this returns.
    bool writeVideoFrame(EncoderFrame &frame, int64_t ptsUs) { return m_writer->writeVideoFrame(frame, ptsUs); }
    // Interleaved stereo float samples appended right after the previous ones.
    bool writeAudio(const float *interleaved, int frames) { return m_writer->writeAudio(interleaved, frames); }
    int64_t audioFramesWritten() const { return m_writer->audioFramesWritten(); }
    bool hasAudio() const { return m_writer->hasAudio(); }
    int64_t videoFramesWritten() const { return m_writer->videoFramesWritten(); }

    // Drains the encoders and completes the file.
    std::expected<void, AnyCaptureError> finish() { return m_writer->finish(); }
    // After a successful finish: false when the fragmented movie could not be
    // rewritten and was kept as it is (it still plays).
    bool indexFirst() const { return m_writer->indexFirst(); }
    // Closes the file without completing it.
    void cancel() { m_writer->cancel(); }
    // The first failure met while writing, if any.
    const std::optional<AnyCaptureError> &failure() const { return m_writer->failure(); }
    // The writing failed because the disk (or the user's quota) is full.
    bool diskFull() const;
    // The failure that silenced the audio track, if any.
    const std::optional<AnyCaptureError> &audioFailure() const { return m_writer->audioFailure(); }

    // Completes a movie whose writer never finished it (its process was
    // killed or crashed): the whole fragments are copied into an ordinary MP4
    // with its index first, which takes the file's place. On failure the
    // file is left as it was. Reads and writes the whole file: never on the
    // GUI thread.
    static std::expected<void, AnyCaptureError> finishCutOff(const QString &path);
    // True while the file is still the fragmented movie written during a
    // recording; false once finished, or when it is no MP4 at all. Needs no
    // media module.
    static bool isFragmented(const QString &path);
    // Cuts a fragmented movie whose writing stopped mid-way (a full disk)
    // back to its last whole fragment, so that what remains reads without a
    // fault; also frees the space the broken tail took. False when the file
    // can't be read or holds no whole fragment. Needs no media module.
    static bool trimToWholeFragments(const QString &path);
    // How long the video track that plays lasts, in seconds; nothing when
    // the file holds no video that can be read (or there is no media module).
    static std::optional<double> videoSeconds(const QString &path);
    // How long the file plays, every track counted (a sound track may run a
    // little past the last picture), as players and the clip editor read
    // it; nothing when it holds no video that can be read.
    static std::optional<double> playingSeconds(const QString &path);

private:
    explicit Mp4Writer(std::unique_ptr<RecordingWriter> writer);
    std::unique_ptr<RecordingWriter> m_writer;
};

// True when the file holds a video track of positive duration whose first
// picture decodes without a fault; false without the media module.
bool hasRecordedVideo(const QString &path);
