#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

class SettingsStore;
class QWidget;

// Whether the application shows itself in the taskbar.
struct GeneralPreferences {
    bool showDockIcon = true;

    static inline const QString storageKey = QStringLiteral("general.preferences");

    bool operator==(const GeneralPreferences &) const = default;

    QByteArray toJson() const;
    // The key is required and must be a Boolean.
    static std::optional<GeneralPreferences> fromJson(const QByteArray &json);

    // The stored value; true when nothing readable is stored.
    static bool load(const SettingsStore &defaults);
    static void save(bool showDockIcon, SettingsStore &defaults);
    // Applies the preference: the main windows leave the taskbar only while a
    // system tray keeps the application reachable. Changes nothing under an
    // automated test run.
    static void apply(bool showDockIcon);
    // Whether main windows should currently skip the taskbar.
    static bool hidesFromTaskbar();
    // Gives one main window the current taskbar state; main windows call it
    // each time they are shown, because the desktop forgets a window's state
    // when it is hidden.
    static void applyToWindow(QWidget &window);
    // The property that marks a window as a main window.
    static constexpr const char *kMainWindowProperty = "vellumark.mainWindow";
};

// Automated test runs leave system state alone.
bool isAutomatedTestRun();
