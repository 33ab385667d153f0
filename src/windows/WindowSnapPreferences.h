#pragma once
#include "windows/CodableRect.h"
#include "windows/DisplayLayoutMemory.h"
#include "windows/SnapZone.h"
#include "windows/WindowAppRule.h"
#include "windows/WindowLayoutEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class SettingsStore;

// The window manager's one stored record, under "windowSnap.preferences".
struct WindowSnapPreferences {
    static inline const QString kKey = QStringLiteral("windowSnap.preferences");

    double gap = 0;
    QStringList ignoredBundleIDs;
    std::vector<WindowAppRule> appRules;
    bool dragToEdgeEnabled = true;
    bool cursorGestureEnabled = true;
    double edgeThickness = 12;
    std::vector<SnapZone> customZones = defaultSnapZones(0.04);
    std::optional<CodableRect> pinFrame;
    std::vector<WindowLayoutEntry> savedLayout;
    bool snapPreviewEnabled = true;
    bool screenAwareEdgesEnabled = true;
    bool restoreLayoutOnDisplayChange = false;
    DisplayLayoutMemory displayLayoutMemory;

    static const WindowSnapPreferences &defaultPreferences();

    // The stored record, or the defaults when there is none or it can't be
    // decoded. Unreadable data is first copied to a backup key (and logged),
    // so the next save can't destroy saved layouts and rules.
    static WindowSnapPreferences load(SettingsStore &store);
    void save(SettingsStore &store) const;
    // The first rule for `bundleID`; none for an empty identifier.
    std::optional<WindowAppRule> appRule(const std::optional<QString> &bundleID) const;

    QByteArray toJsonData() const;
    static std::optional<WindowSnapPreferences> fromJsonData(const QByteArray &data);
    bool operator==(const WindowSnapPreferences &) const = default;
};
