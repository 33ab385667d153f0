#include "app/flows/RecordingFlowSupport.h"

#include "platform/Log.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingAudioPolicy.h"
#include "recording/RecordingJournal.h"

#include <QFile>
#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

std::optional<PlayableVideo> playableVideo(const QString &path)
{
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *raw = nullptr;
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return std::nullopt;
    auto closer = [](AVFormatContext *c) { avformat_close_input(&c); };
    std::unique_ptr<AVFormatContext, decltype(closer)> format(raw, closer);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return std::nullopt;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *s = format->streams[i];
        if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || s->codecpar->width <= 0) continue;
        double seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
        if (seconds <= 0 && s->duration > 0) seconds = double(s->duration) * av_q2d(s->time_base);
        if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
        return PlayableVideo{seconds, s->codecpar->width, s->codecpar->height};
    }
    return std::nullopt;
}

void noteRecordingStarts(const RecordingJournal *journal, const QString &path)
{
    if (!journal) return;
    // Without its entry the recording still runs; only a crash would leave
    // it for the user to find.
    if (auto added = journal->add(RecordingJournalEntry::forThisProcess(path)); !added)
        qCWarning(lcRecording, "could not note the recording in progress %s: %s", qPrintable(path),
                  qPrintable(fileErrorText(added.error())));
}

QString diskFullSavedText(double seconds)
{
    const int whole = std::isfinite(seconds) && seconds > 0 ? int(seconds) : 0;
    return diskFullText(QStringLiteral("recording stopped at %1:%2; what was recorded is saved.")
                            .arg(whole / 60)
                            .arg(whole % 60, 2, 10, QLatin1Char('0')));
}

QString diskFullNothingSavedText()
{
    return diskFullText(
        QStringLiteral("the recording stopped and nothing could be saved. Free some space, then record again."));
}

QString recordingFailureText(const AnyCaptureError &error)
{
    return isDiskFullError(error) ? diskFullNothingSavedText() : captureErrorMessage(error);
}

QString bothAudioSourcesNotice(RecordingAudioPolicy recorded)
{
    switch (recorded) {
    case RecordingAudioPolicy::microphoneOnly:
        return QStringLiteral("Mic + system both on: recording microphone for now (system mix comes next).");
    case RecordingAudioPolicy::systemOnly:
        return QStringLiteral("Mic + system both on: the microphone could not be opened, so system audio is recorded "
                              "instead.");
    case RecordingAudioPolicy::none: break;
    }
    return QStringLiteral("Mic + system both on: neither the microphone nor system audio could be opened; recording "
                          "without sound.");
}
