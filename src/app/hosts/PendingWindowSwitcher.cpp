/*
 * Ignores the shortcut and writes one warning per call.
 */
#include "app/hosts/PendingWindowSwitcher.h"

#include "platform/Log.h"

void PendingWindowSwitcher::present(const std::optional<QString> &)
{
    qCWarning(lcApp, "The switcher is not available in this build");
}
