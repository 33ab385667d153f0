#pragma once
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>
#include <optional>
#include <utility>

// Runs `work` on a worker thread and `then` with its result on the GUI
// thread, unless `context` is gone by then.
template <typename Work, typename Then>
void runOffGuiThread(QObject *context, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, then = std::move(then)]() mutable {
        then(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

class RecordingJournal;
// Enters a recording about to start into the journal of recordings in
// progress; a failure is logged and the recording goes on. Worker thread.
void noteRecordingStarts(const RecordingJournal *journal, const QString &path);

// What a finished video file holds, when it can be played.
struct PlayableVideo {
    double durationSeconds = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
};
// Reads the file's header and streams: a video track with a size and a
// positive length. Reads the file: call it off the GUI thread.
std::optional<PlayableVideo> playableVideo(const QString &path);
