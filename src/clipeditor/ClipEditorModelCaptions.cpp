// The captions side of the clip editor's model: the field at the playhead,
// auto captions, SubRip in and out. Every file is read and written off the
// GUI thread.
#include "clipeditor/ClipEditorModel.h"

#include "media/NarrationExport.h"
#include "media/SpeechCaptioner.h"
#include "platform/FileOps.h"
#include "platform/OffGuiThread.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace {

// 16 MiB, or 16777216 bytes. importSRT hands it to the read as maxBytes, so the bound applies
// before anything is decoded or parsed.
constexpr qint64 kLargestSubRip = 16 * 1024 * 1024;
// Seconds asked for when a new cue is typed. captionTimeLabel previews the range with the same
// constant that commitCaptionEdit passes on, so change both together by changing it here.
constexpr double kNewCueLength = 3;

// Takes the verb first and adds the plural s for every count but one: "Added" with 1 gives "Added
// 1 caption cue", with 12 "Added 12 caption cues".
QString cueCount(const QString &verb, size_t n)
{
    return verb + QLatin1Char(' ') + QString::number(n) + QStringLiteral(" caption cue") +
           (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

QString ClipEditorModel::proposedFileName(const QString &sourcePath, const QString &extension)
{
    // Only the last extension is dropped: "talk.final.mov" with "srt" becomes "talk.final.srt". A
    // path without a stem, such as ".mov", falls back to the fixed name below.
    QString stem = QFileInfo(sourcePath).completeBaseName();
    if (stem.isEmpty()) stem = QStringLiteral("Vellumark-clip");
    return stem + QLatin1Char('.') + extension;
}

void ClipEditorModel::setBurnInCaptions(bool on)
{
    // changed() makes the editor view refresh as a whole, so an unchanged value must not emit it.
    if (m_burnInCaptions == on) return;
    m_burnInCaptions = on;
    emit changed();
}

void ClipEditorModel::setEditingCueText(const QString &text)
{
    if (m_editingCueText == text) return;
    m_editingCueText = text;
    emit changed();
}

// Where cues overlap, the last one covering the playhead wins. The label, the field, the commit
// and the overlay on the preview all ask here, so they agree on which cue is meant.
std::optional<SubtitleCue> ClipEditorModel::cueAtPlayhead() const
{
    if (!m_session.subtitles) return std::nullopt;
    const auto covering = SubtitleProject::cuesAt(m_session.subtitles->cues, m_playhead);
    if (covering.empty()) return std::nullopt;
    return covering.back();
}

// Over a cue this is the cue's own range. Elsewhere it is the range a new cue would be offered:
// from the playhead to the next cue's start, the clip's end or three seconds on, whichever comes
// first.
QString ClipEditorModel::captionTimeLabel() const
{
    static const QString dash = QStringLiteral("–");
    if (const auto cue = cueAtPlayhead()) return formatClipTime(cue->start) + dash + formatClipTime(cue->end);
    const double p = m_playhead;
    double next = m_session.project.duration;
    bool found = false;
    // Looks for the smallest start past the playhead, so it doesn't rely on the cues being sorted.
    if (m_session.subtitles)
        for (const SubtitleCue &c : m_session.subtitles->cues)
            if (c.start > p && (!found || c.start < next)) {
                next = c.start;
                found = true;
            }
    // With the playhead at 10 and the next cue at 11.5 the end is 11.5; with no cue near it is 13.
    // A cue at 10.2 would leave a sliver, so the label shows at least 0.4 seconds, up to 10.4.
    const double end = std::max(p + 0.4, std::min(next, p + kNewCueLength));
    return formatClipTime(p) + dash + formatClipTime(end);
}

bool ClipEditorModel::isCaptionCommitDisabled() const
{
    // Blank text over a cue still commits, because that is how a cue is removed. Blank text away
    // from every cue has nothing to do.
    return m_editingCueText.trimmed().isEmpty() && !cueAtPlayhead();
}

void ClipEditorModel::syncCaptionEditor()
{
    const auto cue = cueAtPlayhead();
    const std::optional<QUuid> id = cue ? std::optional<QUuid>(cue->id) : std::nullopt;
    // Compares cue ids, not texts: while the playhead stays on one cue, or stays off all of them,
    // what the user has typed is kept. Only a move to another cue, or on or off one, replaces it.
    if (id == m_editingCueID) return;
    m_editingCueID = id;
    m_editingCueText = cue ? cue->text : QString();
    emit changed();
}

void ClipEditorModel::commitCaptionEdit()
{
    if (isCaptionsBusy()) return;
    const auto shown = cueAtPlayhead();
    const QString trimmed = m_editingCueText.trimmed();
    // Edits a copy, so that the session changes in one place, installCaptions, together with the
    // queued write.
    std::vector<SubtitleCue> cues = m_session.subtitles ? m_session.subtitles->cues : std::vector<SubtitleCue>{};
    std::optional<QString> status;
    if (shown) {
        // The cue the field and the label show, even where cues overlap.
        const auto it = std::find_if(cues.begin(), cues.end(), [&](const SubtitleCue &c) { return c.id == shown->id; });
        if (trimmed.isEmpty()) {
            cues.erase(it);
            status = QStringLiteral("Caption removed");
        } else {
            it->text = trimmed;
            status = QStringLiteral("Caption updated");
        }
        cues = SubtitleProject::sortAndMerge(cues, 0.02);
    } else {
        cues = SubtitleProject::setTextAt(cues, trimmed, m_playhead, kNewCueLength, m_session.project.duration);
    }
    // Normalised before the emptiness test, so a list that normalising empties is stored as no
    // captions at all.
    SubtitleProject edited{cues};
    edited.normalize();
    if (edited.cues.empty()) replaceCaptions(std::nullopt);
    else replaceCaptions(edited);
    syncCaptionEditor();
    // Whether the new cue found room is known only once the list is installed, so the playhead is
    // asked again instead of trusting the insertion.
    if (!shown && !trimmed.isEmpty())
        status = cueAtPlayhead() ? QStringLiteral("Caption added")
                                 : QStringLiteral("No room for a caption here: the next one starts right after the playhead");
    setStatusMessage(status);
}

void ClipEditorModel::replaceCaptions(std::optional<SubtitleProject> captions)
{
    if (captions) captions->normalize();
    installCaptions(std::move(captions));
}

void ClipEditorModel::installCaptions(std::optional<SubtitleProject> captions)
{
    if (captions && captions->cues.empty()) captions.reset();
    // From now on the editor wrote this file and may rewrite or remove it.
    m_ownsCaptions = true;
    // Has to come before the move below, which leaves the local captions without their cues.
    writeCaptions(captions, true);
    m_session.subtitles = std::move(captions);
    emit changed();
}

void ClipEditorModel::writeCaptions(const std::optional<SubtitleProject> &captions, bool announce)
{
    // One copy, shared by the write and by what it stored.
    auto snapshot = std::make_shared<const std::optional<SubtitleProject>>(captions);
    // Counts writes still under way: raised here on the GUI thread and lowered in the result
    // handler, for failed writes too.
    ++m_captionWritesQueued;
    QPointer<ClipEditorModel> self(this);
    runFileWorkOffGuiThread(
        sidecarFiles(), this,
        [source = m_session.sourceURL, snapshot] {
            // A throwaway session carries only the path and the cues, so the worker never touches
            // m_session, which may change meanwhile.
            ClipEditorSession writer;
            writer.sourceURL = source;
            writer.subtitles = *snapshot;
            return writer.persistSubtitles();
        },
        [self, snapshot, announce](bool ok) {
            if (!self) return;
            --self->m_captionWritesQueued;
            // Only a successful write updates the record of what is stored; after a failure it
            // keeps its former value.
            if (ok) self->m_storedSubtitles = snapshot;
            if (announce) emit self->captionsWritten(ok);
        });
}

void ClipEditorModel::loadEditingTextFrom(const SubtitleProject &captions)
{
    // Only a cue under the playhead fills the field: with the playhead off
    // every cue, Return must not copy another cue's text to it.
    const auto covering = SubtitleProject::cuesAt(captions.cues, m_playhead);
    m_editingCueText = covering.empty() ? QString() : covering.back().text;
}

void ClipEditorModel::clearCaptions()
{
    if (isCaptionsBusy()) return;
    replaceCaptions(std::nullopt);
    m_editingCueText.clear();
    setStatusMessage(QStringLiteral("Captions cleared"));
}

void ClipEditorModel::runAutoCaptions(const QLocale &locale)
{
    if (isCaptionsBusy()) return;
    m_isGeneratingCaptions = true;
    m_captionProgress = 0;
    m_statusMessage = QStringLiteral("Creating captions…");
    emit changed();
    QPointer<ClipEditorModel> self(this);
    // The result arrives later, perhaps after the editor is gone, hence the guarded pointer
    // instead of a bare this.
    m_captioner->start(m_session.sourceURL, m_session.project, locale, [self](const SpeechCaptioner::Result &result) {
        if (!self) return;
        // Lowered for success and failure alike, before the status changes, so the views that
        // refresh then see the run as over.
        self->m_isGeneratingCaptions = false;
        if (!result) {
            self->setStatusMessage(autoCaptionsFailureText(result.error()));
            return;
        }
        self->replaceCaptions(*result);
        self->loadEditingTextFrom(*result);
        self->setStatusMessage(cueCount(QStringLiteral("Added"), result->cues.size()));
    });
}

void ClipEditorModel::cancelAutoCaptions() { m_captioner->cancel(); }

void ClipEditorModel::importSRT(const QString &path)
{
    if (isCaptionsBusy()) return;
    // A large file takes seconds to read, decode, parse and normalise: all of
    // it happens on the worker, the GUI thread only takes the result.
    struct Imported {
        // Stays false for an unreadable file and for undecodable bytes, so both end in the same
        // message.
        bool read = false;
        size_t cues = 0;  // as parsed, before normalising
        SubtitleProject normalized;
    };
    QPointer<ClipEditorModel> self(this);
    // Handed over by pointer: the cues move into the model, never copied.
    runOffGuiThread(
        this,
        [path]() {
            auto out = std::make_shared<Imported>();
            const auto bytes = fileops::readRegularFile(path, {.maxBytes = kLargestSubRip});
            if (!bytes) return out;
            const auto text = SubtitleProject::readSRTBytes(*bytes);
            if (!text) return out;
            out->read = true;
            out->normalized.cues = SubtitleProject::parseSRT(*text);
            out->cues = out->normalized.cues.size();
            out->normalized.normalize();
            return out;
        },
        [self](const std::shared_ptr<Imported> &result) {
            if (!self) return;
            if (!result->read) {
                self->setStatusMessage(QStringLiteral("Couldn’t read that SRT file"));
                return;
            }
            // Tested on the parsed count and before installing, so a file without cues leaves the
            // present captions as they are.
            if (result->cues == 0) {
                self->setStatusMessage(QStringLiteral("No caption cues found in that SRT"));
                return;
            }
            // The worker has normalised the cues, so this skips replaceCaptions, which would do it
            // again on the GUI thread. The count shown below is a separate number and survives the
            // move.
            self->installCaptions(std::move(result->normalized));
            if (self->m_session.subtitles) self->loadEditingTextFrom(*self->m_session.subtitles);
            self->setStatusMessage(cueCount(QStringLiteral("Imported"), result->cues));
        });
}

void ClipEditorModel::exportSRT(const QString &path)
{
    // hasCaptions also guards the dereference of m_session.subtitles below. The lambda gets its
    // own copy of the cues, so edits made during the export don't reach the file.
    if (!hasCaptions() || isCaptionsBusy()) return;
    QPointer<ClipEditorModel> self(this);
    // The text is made on the worker too: for many cues it takes a while.
    runFileWorkOffGuiThread(
        sidecarFiles(), this,
        [path, cues = m_session.subtitles->cues] {
            const QByteArray text = SubtitleProject::srtText(cues).toUtf8();
            return fileops::writeAtomically(path, text, {.userDocument = true}).has_value();
        },
        [self, path](bool ok) {
            if (!self) return;
            self->setStatusMessage(ok ? QStringLiteral("Exported ") + QFileInfo(path).fileName()
                                      : QStringLiteral("Couldn’t export SRT"));
        });
}
