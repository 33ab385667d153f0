#pragma once
// Where the real program's display picker puts its buttons on the left
// monitor, found without reading the other process: the same view is laid
// out in this process, off screen, with the same selection.
#include "capture/DisplayPickerOverlayController.h"
#include "capture/OverlaySupport.h"
#include "capture/RecordableDisplay.h"
#include "platform/x11/X11Displays.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <optional>

namespace realprocess {

inline std::optional<QPoint> displayPickerButton(const QString &name, bool allSelected = false)
{
    X11Displays provider;
    const auto displays = currentRecordableDisplays(provider);
    const auto screens = provider.displays();
    const auto main = mainScreen(screens);
    const auto left = screenForDisplayID(displays.front().id, screens);
    if (!main || !left) return std::nullopt;
    DisplayPickerStore store(displays, main->id);
    if (allSelected) store.selectAll();
    DisplayPickerOverlayView view(displays.front(), &store, overlay::logicalGeometry(*left), QImage(), false, {}, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *button = view.findChild<QAbstractButton *>(name);
    if (!button) return std::nullopt;
    return left->pixelFrame.topLeft() + button->mapTo(&view, button->rect().center());
}

}  // namespace realprocess
