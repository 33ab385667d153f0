/*
 * Runs a modal box with one button per capture kind and blocks until it is answered, then maps the
 * pressed button back to its choice.
 */
#include "app/hosts/MessageBoxCaptureChooser.h"

#include <QPushButton>
#include <QMessageBox>
#include <vector>

std::optional<CaptureChoice> MessageBoxCaptureChooser::choose()
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("captureChooser"));
    box.setText(QStringLiteral("Choose what to capture."));
    // Pairs each button with its choice, so the answer doesn't depend on button order or titles.
    std::vector<std::pair<QAbstractButton *, CaptureChoice>> buttons;
    for (CaptureChoice c : {CaptureChoice::area, CaptureChoice::window, CaptureChoice::fullscreen})
        buttons.emplace_back(box.addButton(title(c), QMessageBox::AcceptRole), c);
    box.setEscapeButton(box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    box.exec();
    for (const auto &[button, choice] : buttons)
        if (box.clickedButton() == button) return choice;
    // Cancel and Escape match no pair and end up here.
    return std::nullopt;
}
