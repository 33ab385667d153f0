/*
 * Edits the session's captions in place and keeps the captions file in step through a worker
 * queue. A change goes through replace, which normalises it, into install, which queues the write
 * and then moves the cues into the session. The caption field is tied to the cue under the
 * playhead by its id, and syncEditor reloads it when that id changes. Results of workers and of
 * the recogniser come back in callbacks that hold a QPointer, so an editor destroyed in the
 * meantime is left alone. Commit, clear, import, export and auto captions return at once while
 * isBusy().
 */
#include "clipeditor/ClipCaptionsEditor.h"

#include "capture/FreedMemory.h"
#include "clipeditor/ClipSidecarFiles.h"
#include "media/SpeechCaptioner.h"
#include "shared/FileOps.h"
#include "platform/OffGuiThread.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace {

// In bytes, 16 MiB or 16,777,216: the size limit handed to the reader of an import.
constexpr qint64 kLargestSubRip = 16 * 1024 * 1024;
// In source seconds. timeLabel and commitEdit share it, so the label previews the length that Add
// asks for.
constexpr double kNewCueLength = 3;

// One cue gives "Added 1 caption cue"; 0 and 2 take the plural "s".
QString cueCount(const QString &verb, size_t n)
{
    return verb + QLatin1Char(' ') + QString::number(n) + QStringLiteral(" caption cue") +
           (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

ClipCaptionsEditor::ClipCaptionsEditor(ClipEditorSession &session, Host host, QObject *parent)
    : QObject(parent), m_session(session), m_host(std::move(host))
{
    m_owns = m_session.subtitles.has_value();
    // Starts equal to the session's captions, so a flush before the first edit finds no difference
    // and writes nothing.
    m_stored = std::make_shared<const std::optional<SubtitleProject>>(m_session.subtitles);
    m_captioner = new SpeechCaptioner(this);
    connect(m_captioner, &SpeechCaptioner::progressed, this, [this](double value) {
        m_progress = value;
        emit changed();
    });
}

ClipCaptionsEditor::~ClipCaptionsEditor() = default;

QString ClipCaptionsEditor::proposedFileName(const QString &sourcePath, const QString &extension)
{
    // Only the last extension is cut: "talk.v2.mov" keeps "talk.v2". A name like ".mov" has
    // nothing before its dot and takes the fallback.
    QString stem = QFileInfo(sourcePath).completeBaseName();
    if (stem.isEmpty()) stem = QStringLiteral("Vellumark-clip");
    return stem + QLatin1Char('.') + extension;
}

void ClipCaptionsEditor::say(const std::optional<QString> &message)
{
    // The status goes first: the model only stores the text, and the changed after it makes
    // listeners read it.
    emit status(message);
    emit changed();
}

void ClipCaptionsEditor::setBurnIn(bool on)
{
    if (m_burnIn == on) return;
    m_burnIn = on;
    emit changed();
}

void ClipCaptionsEditor::setEditingCueText(const QString &text)
{
    if (m_editingCueText == text) return;
    m_editingCueText = text;
    emit changed();
}

std::optional<SubtitleCue> ClipCaptionsEditor::cueAtPlayhead() const
{
    if (!m_session.subtitles) return std::nullopt;
    const auto covering = SubtitleProject::cuesAt(m_session.subtitles->cues, m_host.playhead());
    if (covering.empty()) return std::nullopt;
    return covering.back();
}

QString ClipCaptionsEditor::timeLabel() const
{
    static const QString dash = QStringLiteral("–");
    if (const auto cue = cueAtPlayhead()) return formatClipTime(cue->start) + dash + formatClipTime(cue->end);
    const double p = m_host.playhead();
    // With no later cue the clip's end bounds the new one; `found` lets the first later cue
    // replace that bound whatever its start.
    double next = m_session.project.duration;
    bool found = false;
    if (m_session.subtitles)
        for (const SubtitleCue &c : m_session.subtitles->cues)
            if (c.start > p && (!found || c.start < next)) {
                next = c.start;
                found = true;
            }
    // With the playhead at 5 and the next cue at 6.2 the end is min(6.2, 8) = 6.2. With the next
    // cue at 5.1 the floor of 0.4 s wins and the label ends at 5.4.
    const double end = std::max(p + 0.4, std::min(next, p + kNewCueLength));
    return formatClipTime(p) + dash + formatClipTime(end);
}

bool ClipCaptionsEditor::isCommitDisabled() const
{
    // An empty field is a valid commit over a cue, because it removes that cue. Blanks alone count
    // as empty.
    return m_editingCueText.trimmed().isEmpty() && !cueAtPlayhead();
}

void ClipCaptionsEditor::syncEditor()
{
    const auto cue = cueAtPlayhead();
    const std::optional<QUuid> id = cue ? std::optional<QUuid>(cue->id) : std::nullopt;
    // Compares ids, not text, so typing that isn't committed survives playhead moves within one
    // cue or within one gap. Moving to another cue, or between a cue and a gap, replaces it.
    if (id == m_editingCueID) return;
    m_editingCueID = id;
    m_editingCueText = cue ? cue->text : QString();
    emit changed();
}

void ClipCaptionsEditor::commitEdit()
{
    if (isBusy()) return;
    const double playhead = m_host.playhead();
    const auto shown = cueAtPlayhead();
    const QString trimmed = m_editingCueText.trimmed();
    std::vector<SubtitleCue> cues = m_session.subtitles ? m_session.subtitles->cues : std::vector<SubtitleCue>{};
    std::optional<QString> message;
    if (shown) {
        // The cue the field and the label show, even where cues overlap.
        const auto it = std::find_if(cues.begin(), cues.end(), [&](const SubtitleCue &c) { return c.id == shown->id; });
        if (trimmed.isEmpty()) {
            cues.erase(it);
            message = QStringLiteral("Caption removed");
        } else {
            it->text = trimmed;
            message = QStringLiteral("Caption updated");
        }
        cues = SubtitleProject::sortAndMerge(cues, 0.02);
    } else {
        cues = SubtitleProject::setTextAt(cues, trimmed, playhead, kNewCueLength, m_session.project.duration);
    }
    SubtitleProject edited{cues};
    edited.normalize();
    if (edited.cues.empty()) replace(std::nullopt);
    else replace(edited);
    syncEditor();
    // Whether the cue found room is judged by looking under the playhead again, so this has to
    // follow replace. With an empty field and no cue the message stays unset, which brings the
    // hint back to the status line.
    if (!shown && !trimmed.isEmpty())
        message = cueAtPlayhead() ? QStringLiteral("Caption added")
                                  : QStringLiteral("No room for a caption here: the next one starts right after the playhead");
    say(message);
}

void ClipCaptionsEditor::replace(std::optional<SubtitleProject> captions)
{
    if (captions) captions->normalize();
    install(std::move(captions));
}

void ClipCaptionsEditor::install(std::optional<SubtitleProject> captions)
{
    // No cues and no captions are stored in one form, nullopt.
    if (captions && captions->cues.empty()) captions.reset();
    // From now on the editor wrote this file and may rewrite or remove it.
    m_owns = true;
    // The write takes its copy here, so it must come before the move on the next line.
    write(captions, true);
    m_session.subtitles = std::move(captions);
    emit changed();
}

void ClipCaptionsEditor::write(const std::optional<SubtitleProject> &captions, bool announce)
{
    // One copy, shared by the write and by what it stored.
    auto snapshot = std::make_shared<const std::optional<SubtitleProject>>(captions);
    // Raised before the hand-over and lowered in the callback: while it isn't zero, m_stored may
    // lag behind and flush holds back.
    ++m_writesQueued;
    QPointer<ClipCaptionsEditor> self(this);
    runFileWorkOffGuiThread(
        clipSidecarFiles(), this,
        [source = m_session.sourceURL, snapshot] {
            // The worker fills a session of its own from the path and the snapshot, so it never
            // touches m_session, which the GUI thread may be editing.
            ClipEditorSession writer;
            writer.sourceURL = source;
            writer.subtitles = *snapshot;
            return writer.persistSubtitles();
        },
        [self, snapshot, announce](bool ok) {
            if (!self) return;
            --self->m_writesQueued;
            // After a failure m_stored keeps its old value; that difference is what makes a later
            // flush write again.
            if (ok) self->m_stored = snapshot;
            if (announce) emit self->captionsWritten(ok);
        });
}

void ClipCaptionsEditor::flush()
{
    if (!m_owns || m_session.subtitles == *m_stored) return;
    // Captions are handed to the worker as they change (replace); this
    // writes them again only after a write that failed.
    if (m_writesQueued > 0) return;
    // Not announced: captionsWritten stays silent for this repeated write.
    write(m_session.subtitles, false);
}

void ClipCaptionsEditor::loadEditingTextFrom(const SubtitleProject &captions)
{
    // Only a cue under the playhead fills the field: with the playhead off
    // every cue, Return must not copy another cue's text to it.
    const auto covering = SubtitleProject::cuesAt(captions.cues, m_host.playhead());
    m_editingCueText = covering.empty() ? QString() : covering.back().text;
}

void ClipCaptionsEditor::clear()
{
    if (isBusy()) return;
    replace(std::nullopt);
    m_editingCueText.clear();
    say(QStringLiteral("Captions cleared"));
}

void ClipCaptionsEditor::runAutoCaptions(const QLocale &locale)
{
    if (isBusy()) return;
    // Set before say, so listeners of changed already find isBusy() true.
    m_isGenerating = true;
    m_progress = 0;
    say(QStringLiteral("Creating captions…"));
    QPointer<ClipCaptionsEditor> self(this);
    m_captioner->start(m_session.sourceURL, m_session.project, locale, [self](const SpeechCaptioner::Result &result) {
        // The recogniser's model and the movie's sound are freed, whatever came of it.
        freedmemory::releaseSoon();
        if (!self) return;
        // Cleared on success and failure alike, and before either is reported, so the controls are
        // free when changed arrives.
        self->m_isGenerating = false;
        if (!result) {
            self->say(autoCaptionsFailureText(result.error()));
            return;
        }
        self->replace(*result);
        self->loadEditingTextFrom(*result);
        // Counts the recogniser's cues; replace normalised a copy, so captionCount() can differ.
        self->say(cueCount(QStringLiteral("Added"), result->cues.size()));
    });
}

// Leaves m_isGenerating set: the callback given to start clears it when the captioner reports
// back.
void ClipCaptionsEditor::cancelAutoCaptions() { m_captioner->cancel(); }

void ClipCaptionsEditor::importSRT(const QString &path)
{
    if (isBusy()) return;
    // A large file takes seconds to read, decode, parse and normalise: all of
    // it happens on the worker, the GUI thread only takes the result.
    struct Imported {
        bool read = false;
        size_t cues = 0;  // as parsed, before normalising
        SubtitleProject normalized;
    };
    QPointer<ClipCaptionsEditor> self(this);
    // Handed over by pointer: the cues move into the session, never copied.
    runOffGuiThread(
        this,
        [path]() {
            auto out = std::make_shared<Imported>();
            const auto bytes = fileops::readRegularFile(path, {.maxBytes = kLargestSubRip});
            // A failed read and text that can't be decoded both return with `read` false and end
            // in the same message.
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
                self->say(QStringLiteral("Couldn’t read that SRT file"));
                return;
            }
            if (result->cues == 0) {
                self->say(QStringLiteral("No caption cues found in that SRT"));
                return;
            }
            self->install(std::move(result->normalized));
            // The session's cues are used because the result's were moved away. They can be
            // missing even though cues were parsed, since install drops a list that normalising
            // left empty.
            if (self->m_session.subtitles) self->loadEditingTextFrom(*self->m_session.subtitles);
            self->say(cueCount(QStringLiteral("Imported"), result->cues));
        });
}

void ClipCaptionsEditor::exportSRT(const QString &path)
{
    // hasCaptions also guards the access to the subtitles' cues below.
    if (!hasCaptions() || isBusy()) return;
    QPointer<ClipCaptionsEditor> self(this);
    // The text is made on the worker too: for many cues it takes a while.
    runFileWorkOffGuiThread(
        clipSidecarFiles(), this,
        [path, cues = m_session.subtitles->cues] {
            // `cues` is a copy made when the export was asked for, so edits made meanwhile neither
            // race with this nor reach the file.
            const QByteArray text = SubtitleProject::srtText(cues).toUtf8();
            return fileops::writeAtomically(path, text, {.userDocument = true}).has_value();
        },
        [self, path](bool ok) {
            if (!self) return;
            self->say(ok ? QStringLiteral("Exported ") + QFileInfo(path).fileName()
                         : QStringLiteral("Couldn’t export SRT"));
        });
}
