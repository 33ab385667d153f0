/*
 * Gives every caller the same notifier, constructed on first use.
 */
#include "app/shell/ThemeNotifier.h"

ThemeNotifier &ThemeNotifier::shared()
{
    static ThemeNotifier notifier;
    return notifier;
}
