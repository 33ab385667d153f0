#pragma once
#include "shared/PersonSegmenter.h"
#include "shared/WebcamPiPLayout.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Where the camera bubble's background treatments find the person: the
// segmentation module's engine, one per thread, loaded on first use.
namespace WebcamPiPCompositor {

// The engine of the calling thread, loaded the first time the thread asks:
// opens the segmentation module and reads the models, so never on the GUI
// thread. nullptr when there is none, with the reason in `whyNot`.
PersonSegmenter *threadSegmenter(QString *whyNot = nullptr);
// The calling thread's engine when the style asks for a background
// treatment, else none: what the compositor's drawing takes.
PersonSegmenter *segmenterFor(const Style &style);

// Whether the treatments can run here: nothing while nobody has looked,
// else the answer and, when they can't, the sentence that says why.
struct TreatmentSupport {
    bool available = false;
    QString whyNot;
};
std::optional<TreatmentSupport> treatmentSupport();
// Looks on a worker the first time, then calls `then` on `context`'s thread
// from its event loop (also when the answer is known already), unless
// `context` is gone by then.
void whenTreatmentsKnown(QObject *context, std::function<void(const TreatmentSupport &)> then);

// The live recorder's segmentation: its own worker finds the person in the
// newest camera picture handed in (newer pictures replace one not yet
// started), while the recorder draws with the last mask found. A mask is
// used for up to three frames after it came; when the worker falls further
// behind, the recorder waits for the picture under way. The worker starts
// with the first picture; until its engine is loaded, or when it can't be,
// pictures stay untreated.
class LiveSegmentation final : public PersonSegmenter {
public:
    LiveSegmentation();
    ~LiveSegmentation() override;
    QImage personMask(const QImage &camera) override;
    // Blocks until the worker has loaded its engine or found there is none;
    // whether there is one.
    bool waitForEngine();

    static constexpr int kFramesPerMask = 3;

private:
    void run();
    void startWorker();  // with m_lock held

    std::mutex m_lock;
    std::condition_variable m_wake;  // for the worker: a picture, or the end
    std::condition_variable m_done;  // for the recorder: a mask, or no engine
    QImage m_pending;
    QImage m_mask;
    int m_framesSinceMask = 0;
    quint64 m_delivered = 0;  // masks found so far
    bool m_engineReady = false, m_engineMissing = false, m_stop = false;
    std::thread m_worker;
};

}  // namespace WebcamPiPCompositor
