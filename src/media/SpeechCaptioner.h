#pragma once
#include "shared/ClipMediaErrors.h"
#include "shared/ClipProject.h"
#include "media/NarrationExport.h"
#include "shared/SubtitleProject.h"
#include "shared/SubtitleWrapping.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

// A failure of one auto-captions run: the recogniser's, or the audio
// export's (no sound, or the cuts leave nothing).
using AutoCaptionsError = std::variant<SubtitleSpeechError, ClipAudioExporter::ExportError>;

// The on-device recogniser: PocketSphinx with the installed US English
// model, fed 16 kHz mono. Words come with their times in the audio handed
// over; filler and silence tokens are dropped and alternate pronunciations
// ("word(2)") read as the word. It adds no punctuation. Reading and
// recognising run in the media module; without it they fail.
namespace SpeechRecognizer {

// Where the installed models live.
QString defaultModelRoot();

// The locale's model folder under `root`. Only English (and the "C" locale,
// whose language is English) has a recogniser: any other language gives
// recognizerUnavailable, an English model that isn't all there modelMissing.
std::expected<QString, SubtitleSpeechError> modelFolder(const QLocale &locale, const QString &root = defaultModelRoot());

// Reads a media file's first sound stream as 16 kHz mono samples.
std::expected<std::vector<int16_t>, SubtitleSpeechError> readSamples(const QString &path,
                                                                     const std::atomic<bool> *cancel = nullptr);

// Recognises the samples with the model in `modelFolder`; `onProgress` gets
// the fraction heard so far.
std::expected<std::vector<TimedWord>, SubtitleSpeechError>
recognize(const std::vector<int16_t> &samples, const QString &modelFolder,
          const std::function<void(double)> &onProgress = {}, const std::atomic<bool> *cancel = nullptr);

}  // namespace SpeechRecognizer

// Makes captions from a clip's own sound, synchronously (run it on a
// worker): the kept segments' audio goes to a private temporary file, is
// recognised, grouped into cues (at most 64 characters, a new cue after a
// pause above 0.7 s or at 5 s) and mapped back onto source seconds. The
// temporary file is removed on every outcome. `onProgress` gets 0 to 1.
// Without the media module it fails at once with mediaUnavailable.
std::expected<SubtitleProject, AutoCaptionsError> autoCaptions(const QString &source, const ClipProject &project,
                                                               const QLocale &locale,
                                                               const std::function<void(double)> &onProgress = {},
                                                               const std::atomic<bool> *cancel = nullptr);

// The status line's sentence for a failed run; for mediaUnavailable, why the
// media module can't be opened.
QString autoCaptionsFailureText(const AutoCaptionsError &error);

// Runs autoCaptions on a worker thread and reports on the GUI thread. One
// run at a time. Going away cancels a run in hand; the run still removes its
// temporary file, and quitting waits for that.
class SpeechCaptioner : public QObject {
    Q_OBJECT
public:
    using Result = std::expected<SubtitleProject, AutoCaptionsError>;

    explicit SpeechCaptioner(QObject *parent = nullptr);
    ~SpeechCaptioner() override;

    // False when a run is in hand. `done` runs on the GUI thread.
    bool start(const QString &source, const ClipProject &project, const QLocale &locale,
               std::function<void(const Result &)> done);
    void cancel();
    bool isRunning() const { return m_running; }
    double progress() const { return m_progress; }

signals:
    void progressed(double value);

private:
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_running = false;
    double m_progress = 0;
};
