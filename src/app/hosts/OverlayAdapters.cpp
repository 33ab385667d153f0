/*
 * Passes the coordinator's calls on to the capture controllers and converts between its window
 * type and the chooser's. Three of the adapters own a controller and forward to it. The window
 * chooser keeps nothing: listWindows() takes a snapshot, and present() shows whatever list it is
 * given.
 */
#include "app/hosts/OverlayAdapters.h"

#include "capture/PinnedImageController.h"
#include "capture/QuickAccessOverlayController.h"
#include "capture/RecordableWindow.h"
#include "capture/SelectionOverlayController.h"
#include "platform/Platform.h"

SelectionOverlayAdapter::SelectionOverlayAdapter(std::shared_ptr<DisplayProvider> displays)
    : m_controller(std::make_unique<SelectionOverlayController>(std::move(displays)))
{
}

// Defaulted here, where the controller's type is complete; the header only declares it, and
// unique_ptr needs the full type to delete it. The same holds for the other two owning adapters.
SelectionOverlayAdapter::~SelectionOverlayAdapter() = default;

void SelectionOverlayAdapter::begin(Completion completion, std::function<void()> cancel)
{
    m_controller->begin(std::move(completion), std::move(cancel));
}

std::vector<ChoosableWindow> WindowChooserAdapter::listWindows()
{
    auto lister = platform::windowList();
    const auto windows = recordableWindows(lister->windows());
    // Picked from the filtered list with the active window as the hint, and from the same lister
    // as the list itself.
    const auto preselected = preselectedWindow(windows, lister->activeWindow());
    std::vector<ChoosableWindow> list;
    list.reserve(windows.size());
    for (const RecordableWindow &w : windows) list.push_back({w.id, w.name, w.bounds, preselected == w.id});
    return list;
}

void WindowChooserAdapter::present(const QString &title, const QString &message, const QString &confirmTitle,
                                   const std::vector<ChoosableWindow> &windows,
                                   std::function<void(const ChoosableWindow &)> completion)
{
    std::vector<RecordableWindow> list;
    list.reserve(windows.size());
    // The chooser takes one preselected id, so the first flagged window wins: with windows 7, 9
    // and 12, and both 9 and 12 flagged, 9 is preselected.
    std::optional<uint32_t> preselected;
    for (const ChoosableWindow &w : windows) {
        // ChoosableWindow carries no value for the third field, so it is passed as an empty
        // string.
        list.push_back({w.id, w.name, QString(), w.bounds});
        if (w.preselected && !preselected) preselected = w.id;
    }
    presentWindowChooser(title, message, confirmTitle, list,
                         [completion](const RecordableWindow &w) {
                             // The window is rebuilt from the chooser's own record, so the
                             // preselected flag is not carried back. An empty completion is
                             // skipped.
                             if (completion) completion({w.id, w.name, w.bounds});
                         },
                         false, preselected);
}

QuickAccessAdapter::QuickAccessAdapter() : m_controller(std::make_unique<QuickAccessOverlayController>()) {}
QuickAccessAdapter::~QuickAccessAdapter() = default;

void QuickAccessAdapter::show(const StillCaptureResult &result, Action annotate, Action print, Action pin, Action remove)
{
    // The four actions are moved into the controller in the order annotate, print, pin, remove;
    // since they share one type, a swap here would still compile.
    m_controller->show(result, std::move(annotate), std::move(print), std::move(pin), std::move(remove));
}

void QuickAccessAdapter::close() { m_controller->dismiss(); }

std::optional<StillCaptureResult> QuickAccessAdapter::current() const { return m_controller->current(); }

PinnedImagesAdapter::PinnedImagesAdapter() : m_controller(std::make_unique<PinnedImageController>()) {}
PinnedImagesAdapter::~PinnedImagesAdapter() = default;

void PinnedImagesAdapter::pin(const QImage &image, double scale) { m_controller->pin(image, scale); }
