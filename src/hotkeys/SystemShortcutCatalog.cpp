#include "hotkeys/SystemShortcutCatalog.h"

namespace SystemShortcutCatalog {

QList<Shortcut> enabledShortcuts() { return {}; }

const QUrl &keyboardSettingsURL()
{
    static const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.Keyboard-Settings.extension"));
    return url;
}

}  // namespace SystemShortcutCatalog
