#include "app/PlaceholderControllers.h"

#include "platform/Log.h"
#include "platform/x11/X11WindowList.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <unistd.h>

void PendingSelectionOverlay::begin(Completion, std::function<void()> cancel)
{
    qCWarning(lcApp, "The area selection overlay is not available in this build");
    if (cancel) cancel();
}

std::vector<ChoosableWindow> PendingWindowChooser::listWindows()
{
    std::vector<ChoosableWindow> list;
    X11WindowList lister;
    for (const WindowInfo &w : lister.windows()) {
        if (!w.viewable || w.minimized || w.pid == ::getpid()) continue;
        if (w.type != WindowType::normal && w.type != WindowType::dialog) continue;
        if (w.frame.width() < 80 || w.frame.height() < 80) continue;
        const QString app = w.ownerName.isEmpty() ? QStringLiteral("App") : w.ownerName;
        list.push_back({w.id, w.title.isEmpty() ? app : app + QStringLiteral(" — ") + w.title.left(200), w.frame});
    }
    return list;
}

void PendingWindowChooser::present(const QString &title, const QString &message, const QString &confirmTitle,
                                   const std::vector<ChoosableWindow> &windows,
                                   std::function<void(const ChoosableWindow &)> completion)
{
    QInputDialog dialog;
    dialog.setWindowTitle(title);
    dialog.setLabelText(message);
    dialog.setOkButtonText(confirmTitle);
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    QStringList names;
    for (const auto &w : windows) names << w.name;
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    if (dialog.exec() != QDialog::Accepted) return;
    const int index = int(names.indexOf(dialog.textValue()));
    if (index >= 0 && completion) completion(windows[size_t(index)]);
}

void PendingImagePinning::pin(const QImage &, double) { qCWarning(lcApp, "Pinned images are not available in this build"); }

void PendingSnapPalette::show(std::function<void(WindowSnapAction)>)
{
    qCWarning(lcApp, "The snap palette is not available in this build");
}

void PendingWindowSwitcher::present(const std::optional<QString> &)
{
    qCWarning(lcApp, "The switcher is not available in this build");
}

void PendingRecordingFlows::startRecording() { qCWarning(lcApp, "Recording is not available in this build"); }

void PendingRecordingFlows::stopRecording(std::function<void()> done)
{
    if (done) done();
}

std::optional<CaptureChoice> MessageBoxCaptureChooser::choose()
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("captureChooser"));
    box.setText(QStringLiteral("Choose what to capture."));
    std::vector<std::pair<QAbstractButton *, CaptureChoice>> buttons;
    for (CaptureChoice c : {CaptureChoice::area, CaptureChoice::window, CaptureChoice::fullscreen})
        buttons.emplace_back(box.addButton(title(c), QMessageBox::AcceptRole), c);
    box.setEscapeButton(box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    box.exec();
    for (const auto &[button, choice] : buttons)
        if (box.clickedButton() == button) return choice;
    return std::nullopt;
}

void PendingImageOpening::openImageEditor(const QString &)
{
    qCWarning(lcApp, "The image editor is not available in this build");
}

bool PendingImageOpening::printImage(const QImage &, const QString &)
{
    qCWarning(lcApp, "Printing is not available in this build");
    return false;
}
