#pragma once
#include "platform/PermissionAlerts.h"

#include <QStringList>

class QWidget;

// The permission alert as a modal message box: one button per choice (never
// a second "Cancel"), then "Cancel", which Escape also answers.
class MessageBoxPermissionPresenter : public PermissionAlertPresenting {
public:
    PermissionAlertChoice present(const QString &message, const QString &informativeText,
                                  const std::vector<PermissionAlertChoice> &choices) override;

    // The choices that get a button of their own, in order.
    static std::vector<PermissionAlertChoice> buttonChoices(const std::vector<PermissionAlertChoice> &choices);
    // Every button title, "Cancel" last.
    static QStringList buttonTitles(const std::vector<PermissionAlertChoice> &choices);
    static QString buttonTitle(PermissionAlertChoice choice);
    // The answer for the index of the pressed button; any index past the
    // choices (Cancel, Escape, closing the box) is cancel.
    static PermissionAlertChoice choiceForButton(const std::vector<PermissionAlertChoice> &choices, int index);
};
