/*
 * Shows a permission question in a modal box and turns the pressed button into a choice. The
 * static helpers hold the rules for which buttons exist, their titles and what an index means, and
 * need no box on screen. present() builds its buttons from the same filtered list that
 * choiceForButton() reads, so both agree on the positions.
 */
#include "app/hosts/MessageBoxPermissionPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

// Drops cancel wherever it stands and keeps the order and any duplicates of the rest.
std::vector<PermissionAlertChoice> MessageBoxPermissionPresenter::buttonChoices(const std::vector<PermissionAlertChoice> &choices)
{
    std::vector<PermissionAlertChoice> kept;
    for (PermissionAlertChoice c : choices)
        if (c != PermissionAlertChoice::cancel) kept.push_back(c);
    return kept;
}

QString MessageBoxPermissionPresenter::buttonTitle(PermissionAlertChoice choice)
{
    switch (choice) {
    case PermissionAlertChoice::openSettings: return QStringLiteral("Open system settings");
    case PermissionAlertChoice::revealInFinder: return QStringLiteral("Show Vellumark in file manager");
    case PermissionAlertChoice::cancel: return QStringLiteral("Cancel");
    }
    // Reached only by a value outside the three choices; it gives an empty title.
    return {};
}

QStringList MessageBoxPermissionPresenter::buttonTitles(const std::vector<PermissionAlertChoice> &choices)
{
    QStringList titles;
    for (PermissionAlertChoice c : buttonChoices(choices)) titles << buttonTitle(c);
    titles << buttonTitle(PermissionAlertChoice::cancel);
    return titles;
}

// The index counts the filtered list, not `choices`. With {openSettings, cancel, revealInFinder},
// index 1 is revealInFinder and index 2, the added Cancel button, is cancel.
PermissionAlertChoice MessageBoxPermissionPresenter::choiceForButton(const std::vector<PermissionAlertChoice> &choices, int index)
{
    const auto kept = buttonChoices(choices);
    // The negative test comes before the cast to size_t, which would turn -1 into a huge index.
    if (index >= 0 && index < int(kept.size())) return kept[size_t(index)];
    return PermissionAlertChoice::cancel;
}

PermissionAlertChoice MessageBoxPermissionPresenter::present(const QString &message, const QString &informativeText,
                                                          const std::vector<PermissionAlertChoice> &choices)
{
    QMessageBox box;
    box.setObjectName(QStringLiteral("permissionAlert"));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    // The title bar names the question too, so the box is known in the
    // taskbar and the window list.
    box.setWindowTitle(message);
    box.setText(message);
    box.setInformativeText(informativeText);
    const auto kept = buttonChoices(choices);
    std::vector<QAbstractButton *> buttons;
    for (PermissionAlertChoice c : kept) buttons.push_back(box.addButton(buttonTitle(c), QMessageBox::AcceptRole));
    QPushButton *cancel = box.addButton(buttonTitle(PermissionAlertChoice::cancel), QMessageBox::RejectRole);
    box.setEscapeButton(cancel);
    // Enter takes the first choice offered. With no choices but cancel there is no such button,
    // and the box picks its own default.
    if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton *>(buttons.front()));
    box.activateWindow();
    box.raise();
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // `buttons` was filled in the order of `kept`, so the position found here is the index
    // choiceForButton() expects.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked) return choiceForButton(choices, int(i));
    return PermissionAlertChoice::cancel;
}
