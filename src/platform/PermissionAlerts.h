#pragma once
#include <QString>
#include <vector>

// The user's answer to a permission alert.
enum class PermissionAlertChoice { openSettings, revealInFinder, cancel };

// The one modal permission alert every permission flow asks through; tests
// put an implementation in its place that answers without a user.
class PermissionAlertPresenting {
public:
    virtual ~PermissionAlertPresenting() = default;
    virtual PermissionAlertChoice present(const QString &message, const QString &informativeText,
                                          const std::vector<PermissionAlertChoice> &choices) = 0;
};
