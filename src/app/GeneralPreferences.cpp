#include "app/GeneralPreferences.h"

#include "platform/SettingsStore.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {
bool g_hideFromTaskbar = false;
}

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
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Main windows mark themselves; panels and overlays are never listed anyway.
        if (!w->property("vellumark.mainWindow").toBool()) continue;
        const bool visible = w->isVisible();
        // A plain top-level window is listed in the taskbar; a tool window is not.
        w->setWindowFlag(Qt::Tool, g_hideFromTaskbar);
        if (visible) w->show();
    }
}

bool GeneralPreferences::hidesFromTaskbar() { return g_hideFromTaskbar; }
