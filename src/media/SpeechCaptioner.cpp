/*
 * Turns a clip's speech into subtitle cues: autoCaptions exports the kept sound to a temporary
 * file, reads it back as samples, recognises timed words and groups them into cues.
 * SpeechCaptioner runs that chain away from its caller, one run at a time, and posts progress back
 * to the application's thread. A flag shared with the worker carries cancellation into each of the
 * long steps. Failures are either speech errors or audio export errors, and
 * autoCaptionsFailureText words both.
 */
#include "media/SpeechCaptioner.h"

#include "shared/CaptureErrors.h"
#include "media/ClipMediaAccess.h"
#include "shared/SpeechModel.h"
#include "modules/media/api/ClipMedia.h"
#include "modules/speech/api/SpeechModuleApi.h"
#include "platform/OffGuiThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#ifndef VELLUMARK_SPEECH_MODEL_DIR
// Used only when the build doesn't define a folder of its own.
#define VELLUMARK_SPEECH_MODEL_DIR "/usr/share/pocketsphinx/model"
#endif

namespace {

const QString kFeature = QStringLiteral("Captions");

// Removes the temporary audio whatever happens to the run.
struct RemoveWhenDone {
    QString path;
    ~RemoveWhenDone()
    {
        // This runs on each way out of autoCaptions once the file exists, so neither a failed
        // reading nor a cancelled recognition leaves the recording's sound behind.
        if (!path.isEmpty()) QFile::remove(path);
    }
};

}  // namespace

namespace SpeechRecognizer {

QString defaultModelRoot() { return QStringLiteral(VELLUMARK_SPEECH_MODEL_DIR); }

std::expected<QString, SubtitleSpeechError> modelFolder(const QLocale &locale, const QString &root)
{
    // The "C" locale of a desktop without regional settings speaks English.
    if (locale.language() != QLocale::English && locale.language() != QLocale::C)
        return std::unexpected(SubtitleSpeechError::recognizerUnavailable);
    const QString folder = QDir(root).filePath(QStringLiteral("en-us"));
    // An incomplete model folder counts as missing, so the user is told to install the package
    // before any sound is exported.
    if (!isCompleteSpeechModel(folder)) return std::unexpected(SubtitleSpeechError::modelMissing);
    return folder;
}

std::expected<std::vector<int16_t>, SubtitleSpeechError> readSamples(const QString &path, const std::atomic<bool> *cancel)
{
    const ClipMedia *media = clipMedia(kFeature);
    // SubtitleSpeechError has no value for a module that can't be opened, so it becomes the
    // general failure; autoCaptions checks both modules beforehand to give the more exact error.
    if (!media) return std::unexpected(SubtitleSpeechError::failed);
    return media->readSpeechSamples(path, cancel);
}

std::expected<std::vector<TimedWord>, SubtitleSpeechError>
recognize(const std::vector<int16_t> &samples, const QString &modelFolder, const std::function<void(double)> &onProgress,
          const std::atomic<bool> *cancel)
{
    const SpeechModuleApi *speech = speechModule.api();
    if (!speech) return std::unexpected(SubtitleSpeechError::failed);
    return speech->recognizeSpeech(samples, modelFolder, onProgress, cancel);
}

}  // namespace SpeechRecognizer

std::expected<SubtitleProject, AutoCaptionsError> autoCaptions(const QString &source, const ClipProject &project,
                                                               const QLocale &locale,
                                                               const std::function<void(double)> &onProgress,
                                                               const std::atomic<bool> *cancel)
{
    const auto report = [&](double value) {
        if (onProgress) onProgress(value);
    };
    // Nothing of the run can happen without the media module (it reads the
    // sound) and the speech module (it listens).
    if (!clipMedia(kFeature) || !speechModule.api()) return std::unexpected(ClipAudioExporter::ExportError::mediaUnavailable);
    // Found before the audio export, so an unsupported language or a missing model ends the run
    // without that work.
    const auto model = SpeechRecognizer::modelFolder(locale);
    if (!model) return std::unexpected(model.error());
    report(0.02);
    auto file = ClipAudioExporter::exportSpeechAudio(source, project, cancel);
    if (!file) {
        // A cancel during the audio export is reported as the speech error, the same value the
        // later steps use for it.
        if (file.error() == ClipAudioExporter::ExportError::cancelled)
            return std::unexpected(SubtitleSpeechError::cancelled);
        return std::unexpected(file.error());
    }
    // Declared only after the export succeeded, as there is no path to remove before that. It must
    // stay in scope until recognition is over.
    const RemoveWhenDone remove{*file};
    report(0.1);
    auto samples = SpeechRecognizer::readSamples(*file, cancel);
    if (!samples) return std::unexpected(samples.error());
    // Recognition fills the range left after the earlier steps: a fraction of 0.5 is reported as
    // 0.1 + 0.9 × 0.5 = 0.55, and 1 as 1.0.
    auto words = SpeechRecognizer::recognize(*samples, *model, [&](double f) { report(0.1 + 0.9 * f); }, cancel);
    if (!words) return std::unexpected(words.error());
    const auto cues = SubtitleProject::cuesFromWords(*words, 64, 0.7, 5.0);
    // Recognition can succeed without giving any cue; that is told as no speech, not returned as
    // an empty subtitle project.
    if (cues.empty()) return std::unexpected(SubtitleSpeechError::noSpeech);
    // The words are timed against the exported sound, in which the kept segments are joined end to
    // end, so the cues are remapped with the project before they are returned.
    return SubtitleProject{SubtitleProject::remapped(cues, project)};
}

QString autoCaptionsFailureText(const AutoCaptionsError &error)
{
    // AutoCaptionsError holds one of two enums. Cases that only break, and unavailable modules
    // without a sentence of their own, end at the general text at the bottom.
    if (const auto *speech = std::get_if<SubtitleSpeechError>(&error)) {
        switch (*speech) {
        case SubtitleSpeechError::recognizerUnavailable:
            return QStringLiteral("On-device speech recognition isn’t available for your language on this computer. "
                                  "Export audio… and Import SRT… instead.");
        case SubtitleSpeechError::modelMissing:
            return QStringLiteral("The English speech model (package pocketsphinx-en-us) is missing or can’t be read "
                                  "on this computer. Install it, or Export audio… and Import SRT… instead.");
        case SubtitleSpeechError::notAuthorized:
            // Linux asks no permission for recognition on the machine itself;
            // the text stays true should a sandbox ever refuse it.
            return QStringLiteral("Speech recognition isn’t allowed here, so Auto captions can’t run.");
        case SubtitleSpeechError::noSpeech:
            return QStringLiteral("No speech found in the trimmed audio. Check mic/system audio was recorded.");
        case SubtitleSpeechError::cancelled: return QStringLiteral("Auto captions cancelled");
        case SubtitleSpeechError::failed: break;
        }
    } else {
        switch (std::get<ClipAudioExporter::ExportError>(error)) {
        case ClipAudioExporter::ExportError::noAudioTrack: return QStringLiteral("This clip has no audio track to caption.");
        case ClipAudioExporter::ExportError::tooShort: return QStringLiteral("Trimmed range is too short");
        case ClipAudioExporter::ExportError::cancelled: return QStringLiteral("Auto captions cancelled");
        case ClipAudioExporter::ExportError::diskFull:
            return diskFullText(QStringLiteral("couldn’t create captions. Free some space, then try again."));
        case ClipAudioExporter::ExportError::mediaUnavailable:
            // The error doesn't say which module was missing, so the media module is asked first
            // and the speech module after it.
            if (const QString why = clipMediaUnavailableSentence(kFeature); !why.isEmpty()) return why;
            if (const modules::ModuleLoad *listener = speechModule.peek(); listener && !listener->api)
                return listener->failure.sentenceFor(kFeature);
            break;
        case ClipAudioExporter::ExportError::exportFailed: break;
        }
    }
    return QStringLiteral("Couldn’t create captions. Try Export audio… and an external tool, then Import SRT…");
}

SpeechCaptioner::SpeechCaptioner(QObject *parent) : QObject(parent) {}

SpeechCaptioner::~SpeechCaptioner()
{
    // Only asks the worker to stop and doesn't wait for it; the worker's own reference keeps the
    // flag alive after this object is gone.
    if (m_cancel) m_cancel->store(true);
}

bool SpeechCaptioner::start(const QString &source, const ClipProject &project, const QLocale &locale,
                            std::function<void(const Result &)> done)
{
    if (m_running) return false;
    m_running = true;
    m_progress = 0;
    // Each run gets a new flag, so a cancel meant for an earlier run can't stop this one.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    auto flag = m_cancel;
    QPointer<SpeechCaptioner> self(this);
    // A single report in flight at a time: a slow GUI thread gets the latest
    // fraction, never a backlog.
    auto pending = std::make_shared<std::atomic<bool>>(false);
    auto progress = [self, pending](double value) {
        // exchange returns the old value, so only the call that turns the flag from false to true
        // posts a report; values that come while it is true are dropped.
        if (pending->exchange(true)) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, pending, value] {
                // Cleared before the listeners run, so the worker can queue its next report while
                // they are still handling this one.
                pending->store(false);
                // A report may arrive after the captioner was destroyed or its run ended; it is
                // then ignored.
                if (!self || !self->m_running) return;
                self->m_progress = value;
                emit self->progressed(value);
            },
            Qt::QueuedConnection);
    };
    // The work captures copies and the shared flag but not `this`, so it doesn't depend on the
    // captioner's lifetime.
    runFileWorkOffGuiThread(
        this, [source, project, locale, flag, progress] { return autoCaptions(source, project, locale, progress, flag.get()); },
        [this, done = std::move(done)](const Result &result) {
            // Reset before `done` is called, so that `done` may start another run at once.
            m_running = false;
            if (done) done(result);
        });
    return true;
}

void SpeechCaptioner::cancel()
{
    // Does nothing between runs. A running one still ends through `done`, and m_running stays true
    // until then, so start() keeps refusing meanwhile.
    if (m_running && m_cancel) m_cancel->store(true);
}
