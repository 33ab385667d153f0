#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class FlowContext;

// Finishes, at start-up, the recordings a previous run was cut off from
// (killed, crashed, its display gone): each one the journal of recordings in
// progress still names, whose writer no longer runs, is turned into an
// ordinary MP4 without encoding it again, entered into the history as a
// stopped recording would be, and announced in one notice. A file that
// cannot be finished goes into the history as it is (it plays); one without
// anything recorded in it (empty, or its header alone) is deleted; one with
// data but nothing playable stays on disk. Without the media module nothing
// is decided: the journal keeps the recording for the next start that can
// finish it. The file work runs off the GUI thread.
class RecordingRecovery : public QObject {
    Q_OBJECT
public:
    explicit RecordingRecovery(FlowContext &state, QObject *parent = nullptr);

    // Looks at the journal once; finished() follows.
    void start();

    // The notice for `count` recovered recordings, the first named `fileName`.
    static QString noticeText(int count, const QString &fileName);

signals:
    // How many recordings went into the history.
    void finished(int recovered);

private:
    QPointer<FlowContext> m_state;
    QString m_journalFolder;
};
