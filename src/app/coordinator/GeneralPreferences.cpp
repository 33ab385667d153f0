/*
 * Stores the taskbar preference as a one-key JSON object and turns it into window state. apply()
 * works out one process-wide flag and pushes it to the main windows that already exist; a window
 * shown later picks up the same flag through applyToWindow().
 */
#include "app/coordinator/GeneralPreferences.h"

#include "platform/SettingsStore.h"
#include "platform/TaskbarPresence.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {
// False until apply() runs, so a window shown before that keeps its taskbar entry.
bool g_hideFromTaskbar = false;
}

// Only the variable's presence counts; set to an empty value it still marks a test run.
bool isAutomatedTestRun() { return qEnvironmentVariableIsSet("XCTestConfigurationFilePath"); }

QByteArray GeneralPreferences::toJson() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("showDockIcon"), showDockIcon}}).toJson(QJsonDocument::Compact);
}

std::optional<GeneralPreferences> GeneralPreferences::fromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) return std::nullopt;
    const QJsonValue v = doc.object().value(QStringLiteral("showDockIcon"));
    if (!v.isBool()) return std::nullopt;
    return GeneralPreferences{v.toBool()};
}

bool GeneralPreferences::load(const SettingsStore &defaults)
{
    const auto data = defaults.data(storageKey);
    if (!data) return true;
    const auto decoded = fromJson(*data);
    return decoded ? decoded->showDockIcon : true;
}

void GeneralPreferences::save(bool showDockIcon, SettingsStore &defaults)
{
    defaults.setData(storageKey, GeneralPreferences{showDockIcon}.toJson());
}

void GeneralPreferences::apply(bool showDockIcon)
{
    if (isAutomatedTestRun()) return;
    // Without a tray the taskbar entry is the only way back to the app.
    g_hideFromTaskbar = !showDockIcon && QSystemTrayIcon::isSystemTrayAvailable();
    if (!qApp) return;
    // Main windows mark themselves; panels and overlays are never listed anyway.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->property(kMainWindowProperty).toBool() && w->testAttribute(Qt::WA_WState_Created)) applyToWindow(*w);
}

void GeneralPreferences::applyToWindow(QWidget &window)
{
    if (isAutomatedTestRun()) return;
    // winId() creates a native window where none exists, which is why apply() passes only windows
    // already created.
    TaskbarPresence::forDesktop().setSkipsTaskbar(window.winId(), g_hideFromTaskbar);
}

bool GeneralPreferences::hidesFromTaskbar() { return g_hideFromTaskbar; }
