/*
 * Gives each thread its own segmentation engine, shares the first load's outcome across the
 * process, and runs a worker that finds people in live pictures. threadSegmenter is the common
 * root: drawing code reaches it through segmenterFor, whenTreatmentsKnown calls it on a pool
 * thread to learn the answer, and LiveSegmentation's worker calls it for its own engine. The
 * shared answer sits in SupportState under its lock; LiveSegmentation passes pictures and masks
 * under m_lock, with one condition variable for each direction.
 */
#include "media/WebcamPiPSegmentation.h"

#include "modules/segmentation/api/SegmentationModuleApi.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace WebcamPiPCompositor {
namespace {

const QString kFeature = QStringLiteral("Drawing blurred, solid and “only me” backgrounds");

struct SupportState {
    std::mutex lock;
    std::optional<TreatmentSupport> known;
    bool looking = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const TreatmentSupport &)>>> waiting;
};

SupportState &supportState()
{
    static SupportState state;
    return state;
}

void remember(const TreatmentSupport &support)
{
    SupportState &s = supportState();
    std::lock_guard lk(s.lock);
    if (!s.known) s.known = support;
}

}  // namespace

PersonSegmenter *threadSegmenter(QString *whyNot)
{
    // Asked once per thread: an engine keeps its network and buffers for
    // the thread's next pictures.
    thread_local struct {
        bool tried = false;
        std::unique_ptr<PersonSegmenter> engine;
        QString whyNot;
    } slot;
    if (!slot.tried) {
        // Set before the load, so a failure is remembered too and the thread doesn't try again.
        slot.tried = true;
        modules::ModuleFailure failure;
        if (const SegmentationModuleApi *api = segmentationModule.api(&failure)) {
            PersonSegmenterLoad load = api->personSegmenter();
            slot.engine = std::move(load.engine);
            slot.whyNot = load.whyNot;
        } else {
            slot.whyNot = failure.sentenceFor(kFeature);
        }
        remember({slot.engine != nullptr, slot.whyNot});
    }
    if (whyNot) *whyNot = slot.whyNot;
    return slot.engine.get();
}

PersonSegmenter *segmenterFor(const Style &style)
{
    if (style.background == WebcamPiPBackground::none || style.hidden) return nullptr;
    return threadSegmenter();
}

std::optional<TreatmentSupport> treatmentSupport()
{
    SupportState &s = supportState();
    std::lock_guard lk(s.lock);
    return s.known;
}

void whenTreatmentsKnown(QObject *context, std::function<void(const TreatmentSupport &)> then)
{
    SupportState &s = supportState();
    {
        std::unique_lock lk(s.lock);
        if (!s.known) {
            s.waiting.emplace_back(QPointer<QObject>(context), std::move(then));
            if (s.looking) return;
            s.looking = true;
            lk.unlock();
            // The worker's engine stays with the pool's thread for whoever
            // segments there next.
            (void)QtConcurrent::run([] {
                threadSegmenter();
                SupportState &st = supportState();
                // threadSegmenter has called remember on this thread by now, in this run or an
                // earlier one, so st.known holds a value.
                std::lock_guard done(st.lock);
                for (auto &[target, callback] : st.waiting)
                    if (target)
                        QMetaObject::invokeMethod(target, [callback = std::move(callback), support = *st.known] { callback(support); },
                                                  Qt::QueuedConnection);
                st.waiting.clear();
            });
            return;
        }
    }
    // Known already: still answered from the event loop, as when it wasn't.
    QMetaObject::invokeMethod(context, [then = std::move(then)] { then(*treatmentSupport()); }, Qt::QueuedConnection);
}

LiveSegmentation::LiveSegmentation() = default;

LiveSegmentation::~LiveSegmentation()
{
    {
        // Set under the lock, so the worker can't test its condition, miss the notify and sleep on
        // while join waits.
        std::lock_guard lk(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void LiveSegmentation::startWorker()
{
    if (!m_worker.joinable()) m_worker = std::thread([this] { run(); });
}

void LiveSegmentation::run()
{
    // Loaded before m_lock is taken, so personMask can return at once meanwhile instead of
    // blocking on the load.
    PersonSegmenter *engine = threadSegmenter();
    std::unique_lock lk(m_lock);
    (engine ? m_engineReady : m_engineMissing) = true;
    m_done.notify_all();
    if (!engine) return;
    for (;;) {
        // The condition is tested before sleeping, so a picture stored while the engine loaded is
        // taken without a notify.
        m_wake.wait(lk, [this] { return m_stop || !m_pending.isNull(); });
        if (m_stop) return;
        const QImage picture = std::move(m_pending);
        m_pending = QImage();
        // Unlocked while segmenting, so the recorder can replace the pending picture and draw with
        // the last mask.
        lk.unlock();
        QImage mask = engine->personMask(picture);
        lk.lock();
        m_mask = std::move(mask);
        m_framesSinceMask = 0;
        ++m_delivered;
        m_done.notify_all();
    }
}

bool LiveSegmentation::waitForEngine()
{
    std::unique_lock lk(m_lock);
    startWorker();
    m_done.wait(lk, [this] { return m_engineReady || m_engineMissing; });
    return m_engineReady;
}

QImage LiveSegmentation::personMask(const QImage &camera)
{
    std::unique_lock lk(m_lock);
    startWorker();
    if (m_engineMissing || !m_engineReady) {
        // Not ready yet: the picture is kept for the worker's first mask,
        // and this frame stays untreated.
        if (!m_engineMissing) m_pending = camera;
        return {};
    }
    m_pending = camera;
    m_wake.notify_one();
    // With kFramesPerMask at 3, a mask serves the calls that find the counter at 0, 1 and 2; one
    // that finds 3 waits for a delivery. After a null mask the next call waits whatever the
    // counter says.
    if (m_mask.isNull() || m_framesSinceMask >= kFramesPerMask) {
        // Too far behind: wait for the picture under way (or the one just
        // handed in) rather than draw with an old mask once more.
        const quint64 seen = m_delivered;
        // The count shows a delivery even when the new mask is null.
        m_done.wait(lk, [&] { return m_stop || m_delivered != seen; });
    }
    ++m_framesSinceMask;
    return m_mask;
}

}  // namespace WebcamPiPCompositor
