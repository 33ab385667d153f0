#pragma once
#include "hotkeys/HotkeyModifiers.h"
#include "switcher/WindowPeekEntry.h"
#include "switcher/WindowPeekEnums.h"
#include "switcher/WindowPeekLayout.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct WindowPeekPreferences;
struct WindowPeekShortcut;

// The state of one showing of the switcher: every window listed when it
// opened, the filtered list the panel shows, the highlight, the typed query,
// the options fixed at opening, the mode and the marks.
struct WindowPeekSession {
    std::vector<WindowPeekEntry> entries;
    std::vector<WindowPeekEntry> filtered;
    int selectedIndex = 0;
    QString query;
    WindowPeekScope scope = WindowPeekScope::allWindows;
    WindowPeekStyle style = WindowPeekStyle::thumbnails;
    WindowPeekActivation activation = WindowPeekActivation::releaseToSelect;
    bool autoSize = true;
    bool searchEnabled = true;
    std::optional<int32_t> frontmostPID;
    int activeScreenIndex = 0;
    int compactThreshold = 36;
    bool forceCompactList = false;
    WindowPeekListDirection listDirection = WindowPeekListDirection::vertical;
    WindowPeekMode mode = WindowPeekMode::switching;
    QStringList markedIDs;
    bool groupByApp = true;

    // A new showing: options from the preferences and the opening slot
    // (its style override wins), switching mode, nothing marked, refiltered
    // with the selection reset.
    static WindowPeekSession start(std::vector<WindowPeekEntry> entries, const WindowPeekPreferences &preferences,
                                   const WindowPeekShortcut &shortcut, WindowPeekActivation activation,
                                   std::optional<int32_t> frontmostPID, int activeScreenIndex);

    // Recomputes `filtered`, drops marks of entries no longer shown, resets
    // or clamps the selection.
    void refilter(bool resetSelection);
    std::optional<WindowPeekEntry> selectedEntry() const;
    // One typed character (a grapheme); backspace U+0008 and delete U+007F
    // remove the last one.
    void typeCharacter(const QString &character);
    void enterArrangeMode();
    void toggleMark(const QString &entryID);
    std::vector<WindowPeekEntry> markedEntries() const;
    // The layout for a maximum panel size; the same answer for every caller.
    WindowPeekLayout layout(const QSizeF &maximumSize) const;
    // Moves the highlight through the layout drawn for `panelSize`.
    void move(WindowPeekNavDirection direction, const QSizeF &panelSize);

    bool operator==(const WindowPeekSession &) const = default;
};

// The index after a move of the highlight through n entries in c columns:
// left and right run through the whole list and wrap, up and down move one
// row and wrap to the other edge in the same column.
int peekIndexAfterMove(int current, int count, int columns, WindowPeekNavDirection direction);

// Tells when the modifiers of the opening shortcut have been let go.
struct WindowPeekReleaseTracker {
    WindowPeekActivation activation = WindowPeekActivation::releaseToSelect;
    HotkeyModifiers required;
    HotkeyModifiers held;

    // True once, at the first update where a required key is up after all
    // of them were down; stores `current` as held in every case.
    bool update(HotkeyModifiers current);

    bool operator==(const WindowPeekReleaseTracker &) const = default;
};
