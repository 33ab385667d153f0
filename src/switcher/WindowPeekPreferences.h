#pragma once
#include "switcher/WindowPeekShortcut.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class SettingsStore;

// The switcher's one stored settings record ("vellumark.windowPeek.preferences").
struct WindowPeekPreferences {
    bool enabled = true;
    WindowPeekStyle style = WindowPeekStyle::thumbnails;
    WindowPeekActivation activation = WindowPeekActivation::releaseToSelect;
    bool autoSize = true;
    bool groupByApp = true;
    bool searchEnabled = true;
    int compactThreshold = 36;
    bool forceCompactList = false;
    WindowPeekListDirection listDirection = WindowPeekListDirection::vertical;
    bool dockPeekEnabled = false;  // kept for the format; always stored false
    bool middleClickCloses = true;
    WindowPeekSwipeAction swipeAway = WindowPeekSwipeAction::maximize;
    WindowPeekSwipeAction swipeToward = WindowPeekSwipeAction::minimize;
    bool showWindowControls = true;
    bool liveThumbnails = false;
    bool excludeOwnApp = true;
    QStringList ignoredBundleIDs;
    std::vector<WindowPeekShortcut> shortcuts = defaultShortcuts();

    static constexpr int kSlotCount = 9;
    static inline const QString kStoreKey = QStringLiteral("vellumark.windowPeek.preferences");
    static inline const QString kLiveOffFlag = QStringLiteral("vellumark.windowPeek.liveOff.v1");
    static inline const QString kReleaseToSelectFlag = QStringLiteral("vellumark.windowPeek.releaseToSelect.v1");

    // Slot 0 on Alt+Tab, slots 1 to 8 off and without keys.
    static std::vector<WindowPeekShortcut> defaultShortcuts();
    static const WindowPeekPreferences &defaults();

    // Exactly nine slots afterwards; slot 0 enabled and with a key.
    void normalizeShortcuts();

    QByteArray toJson() const;
    // None when the text is no JSON object, or any present key has the wrong
    // type, an integer out of range, an unknown raw value or a malformed
    // slot. Missing or null keys take their defaults. Slots come normalised.
    static std::optional<WindowPeekPreferences> fromJson(const QByteArray &json);

    // Never fails. A stored record goes through the one-time migrations and
    // is written back when one applied; with nothing stored (a fresh
    // installation) the defaults are returned and both migration flags are
    // set, so the user's own first choices are never migrated away.
    static WindowPeekPreferences load(SettingsStore &store);
    // Stores a normalised copy with `dockPeekEnabled` off.
    static void save(const WindowPeekPreferences &record, SettingsStore &store);

    bool operator==(const WindowPeekPreferences &) const = default;
};
