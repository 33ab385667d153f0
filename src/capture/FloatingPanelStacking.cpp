/*
 * Watches the application's window shows and hides and moves floating panels out of the keep-above
 * layer while a modal question is open. A question's show event puts it in the list and lowers the
 * visible panels, recording them; the hide of the last question raises the recorded panels again.
 * Work that needs a mapped window is put off by a polling timer. Both lists hold guarded pointers,
 * so destroyed windows turn null and are pruned.
 */
#include "capture/FloatingPanelStacking.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

bool stackedByWindowManager(const QWidget *w)
{
    if (!w || !w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen)) return false;
    // Such windows are placed by the application itself, so a keep-above request to the window
    // manager would have no effect on them.
    if (w->windowFlags() & Qt::X11BypassWindowManagerHint) return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return false;  // not stacked by the window manager, or not a panel
    default: return true;
    }
}

constexpr const char *kQuestionProperty = "floatingPanelStackingQuestion";

// winId() creates the native window if there is none yet, so the id can be used even before the
// window is mapped.
uint32_t nativeId(QWidget *w) { return static_cast<uint32_t>(w->winId()); }

template <typename T>
bool holds(const std::vector<QPointer<T>> &list, const T *item)
{
    return std::any_of(list.begin(), list.end(), [item](const QPointer<T> &p) { return p.data() == item; });
}

}  // namespace

FloatingPanelStacking::FloatingPanelStacking(OverlayWindowSupport &windows, QObject *parent)
    : QObject(parent), m_windows(windows)
{
}

FloatingPanelStacking::~FloatingPanelStacking() = default;

FloatingPanelStacking &FloatingPanelStacking::install()
{
    // The instance belongs to the application object and goes with it; the guarded pointer then
    // turns null, and a call under a new application makes a fresh one.
    static QPointer<FloatingPanelStacking> instance;
    if (!instance) {
        instance = new FloatingPanelStacking(platform::overlayWindows(), qApp);
        qApp->installEventFilter(instance);
    }
    return *instance;
}

void FloatingPanelStacking::markAsQuestion(QWidget *dialog)
{
    if (dialog) dialog->setProperty(kQuestionProperty, true);
}

// Needs a modal window where isFloatingPanel() needs a non-modal one, so no window is both. A
// message box shown without modality therefore counts as a panel if it has the stay-on-top hint.
bool FloatingPanelStacking::isQuestion(const QWidget *w)
{
    if (!stackedByWindowManager(w) || w->windowModality() == Qt::NonModal) return false;
    return w->property(kQuestionProperty).toBool() || w->inherits("QMessageBox") || w->inherits("QFileDialog") ||
           w->inherits("QInputDialog") || w->inherits("QAbstractPrintDialog") || w->inherits("QPageSetupDialog");
}

bool FloatingPanelStacking::isFloatingPanel(const QWidget *w)
{
    return stackedByWindowManager(w) && w->windowModality() == Qt::NonModal &&
           (w->windowFlags() & Qt::WindowStaysOnTopHint);
}

bool FloatingPanelStacking::questionShown() const
{
    return std::any_of(m_questions.begin(), m_questions.end(), [](const QPointer<QWidget> &q) { return !q.isNull(); });
}

bool FloatingPanelStacking::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application passes here: only look at window shows and hides.
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide) return false;
    if (!watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!w->isWindow()) return false;
    if (type == QEvent::Hide) {
        windowHidden(w);
    } else if (isQuestion(w)) {
        questionShowing(w);
    } else if (isFloatingPanel(w) && questionShown()) {
        floatingPanelShowing(w);
    }
    // Returning false lets the event go on to its window; this filter only observes.
    return false;
}

void FloatingPanelStacking::questionShowing(QWidget *question)
{
    prune();
    if (!holds(m_questions, question)) m_questions.emplace_back(question);
    // The show event comes before the window is mapped: the state written
    // now is what the window manager reads when it takes the window on.
    m_windows.setKeptAbove(nativeId(question), true);
    // Lowers the panels at once, without waiting for the question to be mapped; the second pass
    // below catches those mapped since.
    lowerPanels();
    whenViewable(question, [this](QWidget *shown) {
        // The question may have been taken off the list while the timer waited.
        if (!holds(m_questions, shown)) return;
        // Panels shown in the meantime leave the layer too, and the question
        // comes to the front of its own.
        lowerPanels();
        shown->raise();
    });
}

void FloatingPanelStacking::floatingPanelShowing(QWidget *panel)
{
    // The toolkit writes the panel's keep-above state as it maps it; take
    // the panel out of the layer once the window manager has it.
    whenViewable(panel, [this](QWidget *shown) {
        if (questionShown() && shown->isVisible()) lower(shown);
    });
}

// Runs for the hide of any window. With questions A and B open, closing B leaves the panels
// lowered, and closing A brings them back.
void FloatingPanelStacking::windowHidden(QWidget *window)
{
    std::erase_if(m_questions, [window](const QPointer<QWidget> &q) { return q.isNull() || q.data() == window; });
    prune();
    if (questionShown()) return;
    // Emptying the list first starts the next question with a clean record. Panels hidden by now
    // are skipped, since their state is written anew when they are next shown.
    const auto lowered = std::exchange(m_lowered, {});
    for (const QPointer<QWidget> &panel : lowered)
        if (panel && panel->isVisible() && isFloatingPanel(panel)) m_windows.setKeptAbove(nativeId(panel), true);
}

void FloatingPanelStacking::lowerPanels()
{
    // Panels not yet mapped are passed over here, as mapping would overwrite the state;
    // floatingPanelShowing() or the question's second pass gets them.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && isFloatingPanel(w) && m_windows.isViewable(nativeId(w))) lower(w);
}

void FloatingPanelStacking::lower(QWidget *panel)
{
    m_windows.setKeptAbove(nativeId(panel), false);
    // A panel can be lowered several times during one question but is recorded once.
    if (!holds(m_lowered, panel)) m_lowered.emplace_back(panel);
}

void FloatingPanelStacking::whenViewable(QWidget *window, std::function<void(QWidget *)> action)
{
    QPointer<QWidget> target(window);
    // The count is shared through a pointer because the lambda isn't mutable and couldn't change a
    // captured int.
    auto tries = std::make_shared<int>(0);
    auto *timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this, target, timer, tries, action = std::move(action)] {
        // At 10 ms a tick, 300 tries give the window about 3 seconds to appear before the action
        // is dropped.
        if (!target || !target->isVisible() || ++*tries > 300) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!m_windows.isViewable(nativeId(target))) return;
        // Stopped before the action runs, so the action happens once; deletion is deferred because
        // this is the timer's own handler.
        timer->stop();
        timer->deleteLater();
        action(target);
    });
    timer->start();
}

void FloatingPanelStacking::prune()
{
    std::erase_if(m_questions, [](const QPointer<QWidget> &q) { return q.isNull() || !q->isVisible(); });
    // Hidden panels stay recorded; only destroyed ones go.
    std::erase_if(m_lowered, [](const QPointer<QWidget> &p) { return p.isNull(); });
}
