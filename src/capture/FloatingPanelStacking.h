#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class OverlayWindowSupport;

// Keeps the application's questions above its floating panels. Pins, the
// quick-access panel and the snap palette float above ordinary windows; a
// modal question (an alert, a chooser, a file or print dialog, a dialog
// marked as a question) must never be covered by one of them, whichever
// window the window manager raises or focuses later. While a question is
// shown it joins the layer above ordinary windows and the floating panels
// leave that layer, so the question stands a whole layer above them; when
// the last question goes, the panels float again. Modal windows that are
// work rather than a question (the editors' sheets) stay ordinary windows:
// an image pinned from the editor floats above it. Main thread only.
class FloatingPanelStacking : public QObject {
    Q_OBJECT
public:
    explicit FloatingPanelStacking(OverlayWindowSupport &windows, QObject *parent = nullptr);
    ~FloatingPanelStacking() override;

    // Watches every window of the running application; the first call makes
    // the one instance, later calls return it.
    static FloatingPanelStacking &install();

    // Makes a dialog of the application's own a question whenever it is
    // shown modally; alerts and the file and print dialogs are without this.
    static void markAsQuestion(QWidget *dialog);
    // A modal alert, file or print dialog, or marked dialog that the window
    // manager stacks.
    static bool isQuestion(const QWidget *window);
    // A window the window manager keeps above ordinary windows.
    static bool isFloatingPanel(const QWidget *window);

    bool questionShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void questionShowing(QWidget *question);
    void floatingPanelShowing(QWidget *panel);
    void windowHidden(QWidget *window);
    void lowerPanels();
    void lower(QWidget *panel);
    // Runs `action` once the window manager has mapped the window; gives up
    // when the window goes first.
    void whenViewable(QWidget *window, std::function<void(QWidget *)> action);
    void prune();

    OverlayWindowSupport &m_windows;
    std::vector<QPointer<QWidget>> m_questions;
    std::vector<QPointer<QWidget>> m_lowered;
};
