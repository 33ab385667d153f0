#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

class SettingsStore;

// The two ways the user can adjust the look: text size and page spacing.
// Stored as one JSON record; values outside their ranges are never used.
struct ThemeSettings {
    double textScale = 1.0;
    double density = 1.0;

    static constexpr double kMinTextScale = 0.85;
    static constexpr double kMaxTextScale = 1.3;
    static constexpr double kMinDensity = 0.8;
    static constexpr double kMaxDensity = 1.25;

    static inline const QString storageKey = QStringLiteral("theme.settings");
    // Posted (as ThemeNotifier::changed) after the settings were saved.
    static inline const QString changedNotification = QStringLiteral("vellumark.theme.changed");

    bool operator==(const ThemeSettings &) const = default;

    ThemeSettings clamped() const;
    QByteArray toJson() const;
    // Missing keys take their defaults; a key that is not a number fails.
    static std::optional<ThemeSettings> fromJson(const QByteArray &json);

    static ThemeSettings load(const SettingsStore &defaults);
    static void save(const ThemeSettings &settings, SettingsStore &defaults);
};
