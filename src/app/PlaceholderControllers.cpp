#include "app/PlaceholderControllers.h"

#include "platform/Log.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

void PendingWindowSwitcher::present(const std::optional<QString> &)
{
    qCWarning(lcApp, "The switcher is not available in this build");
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
