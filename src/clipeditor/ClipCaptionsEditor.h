#pragma once
#include "media/ClipEditorSession.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class SpeechCaptioner;

// The clip editor's captions: the field at the playhead, auto captions,
// SubRip in and out, and writing the captions file beside the movie. Cue
// times are source seconds, like the playhead. It edits the session's
// `subtitles` in place; the editor that owns the session tells it where the
// playhead is. Every file is read and written off the GUI thread.
class ClipCaptionsEditor : public QObject {
    Q_OBJECT
public:
    // What the captions read of the editor they belong to.
    struct Host {
        std::function<double()> playhead;
        // Narration or Save as is being exported.
        std::function<bool()> isExporting;
    };

    ClipCaptionsEditor(ClipEditorSession &session, Host host, QObject *parent = nullptr);
    ~ClipCaptionsEditor() override;

    bool hasCaptions() const { return m_session.subtitles && !m_session.subtitles->cues.empty(); }
    int captionCount() const { return m_session.subtitles ? int(m_session.subtitles->cues.size()) : 0; }
    // Captions are made or narration exported: the panel's controls wait.
    bool isBusy() const { return m_host.isExporting() || m_isGenerating; }
    bool isGenerating() const { return m_isGenerating; }
    double progress() const { return m_progress; }
    bool burnIn() const { return m_burnIn; }
    void setBurnIn(bool on);
    const QString &editingCueText() const { return m_editingCueText; }
    void setEditingCueText(const QString &text);
    const std::optional<QUuid> &editingCueID() const { return m_editingCueID; }
    // The cue shown under the playhead: of the cues covering it, the last in
    // list order.
    std::optional<SubtitleCue> cueAtPlayhead() const;
    // "0:01.0–0:04.0": the cue under the playhead, else where a new cue would go.
    QString timeLabel() const;
    bool isCommitDisabled() const;
    // Add, Update (or remove, with an empty field) at the playhead. Update and
    // remove act on the cue shown.
    void commitEdit();
    // Loads the field from the cue under the playhead when that cue changed.
    void syncEditor();
    void clear();
    // Recognises the kept sound on a worker; replaces the captions on success.
    void runAutoCaptions(const QLocale &locale = QLocale::system());
    void cancelAutoCaptions();
    // Read and written off the GUI thread; the outcome lands on the status line.
    void importSRT(const QString &path);
    void exportSRT(const QString &path);
    // Writes the captions again after a write that failed.
    void flush();
    // "talk.mov" with "srt" gives "talk.srt".
    static QString proposedFileName(const QString &sourcePath, const QString &extension);

signals:
    void changed();
    // The status line's new text (none: the hint for the current edit).
    void status(const std::optional<QString> &message);
    // A captions change reached the disk (or failed to).
    void captionsWritten(bool ok);

private:
    void say(const std::optional<QString> &message);
    // Hands the captions file's new content to the worker; `announce` tells
    // the panel how the write went (captionsWritten).
    void write(const std::optional<SubtitleProject> &captions, bool announce);
    // Normalises, stores and writes the captions beside the movie.
    void replace(std::optional<SubtitleProject> captions);
    // The same for captions normalised already (on a worker).
    void install(std::optional<SubtitleProject> captions);
    // Loads the field after auto captions or an import.
    void loadEditingTextFrom(const SubtitleProject &captions);

    ClipEditorSession &m_session;
    Host m_host;
    bool m_burnIn = true;
    bool m_isGenerating = false;
    double m_progress = 0;
    QString m_editingCueText;
    std::optional<QUuid> m_editingCueID;
    SpeechCaptioner *m_captioner = nullptr;
    // Captions are written back only when the editor opened some: a file it
    // didn't read is never replaced or removed by closing the editor.
    bool m_owns = false;
    // What the captions file holds, as read or last written, shared with
    // the write that stored it: a large set of captions is not copied again
    // on the GUI thread when its write lands, and a flush without an edit
    // leaves the file, and its order, as it was.
    std::shared_ptr<const std::optional<SubtitleProject>> m_stored;
    // Writes handed to the worker whose result hasn't come back.
    int m_writesQueued = 0;
};
