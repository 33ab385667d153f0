/*
 * Holds the one notifier the process shares, created on the first call.
 */
#include "app/look/ThemeNotifier.h"

ThemeNotifier &ThemeNotifier::shared()
{
    static ThemeNotifier notifier;
    return notifier;
}
