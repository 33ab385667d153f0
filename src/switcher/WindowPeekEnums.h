#pragma once
#include <QString>
#include <array>
#include <optional>

// The closed sets a showing of the switcher, its stored preferences and its
// shortcut slots use. Each raw value is the case name exactly; reading text
// accepts exactly those names (case-sensitive) and nothing else.

enum class WindowPeekStyle { thumbnails, appIcons, titles };
enum class WindowPeekScope { allWindows, currentScreen, sameApp, excludeMinimized };
enum class WindowPeekActivation { keepOpen, releaseToSelect };
enum class WindowPeekListDirection { horizontal, vertical };
enum class WindowPeekSwipeAction { none, minimize, maximize, close };
// A move of the highlight; never stored.
enum class WindowPeekNavDirection { next, previous, left, right, up, down };
enum class WindowPeekMode { switching, arrange };

QString rawValue(WindowPeekStyle value);
QString rawValue(WindowPeekScope value);
QString rawValue(WindowPeekActivation value);
QString rawValue(WindowPeekListDirection value);
QString rawValue(WindowPeekSwipeAction value);
QString rawValue(WindowPeekNavDirection value);
QString rawValue(WindowPeekMode value);

// Reading a raw value: none for any other text.
template <typename Enum>
std::optional<Enum> windowPeekFromRawValue(const QString &text);

template <> std::optional<WindowPeekStyle> windowPeekFromRawValue<WindowPeekStyle>(const QString &text);
template <> std::optional<WindowPeekScope> windowPeekFromRawValue<WindowPeekScope>(const QString &text);
template <> std::optional<WindowPeekActivation> windowPeekFromRawValue<WindowPeekActivation>(const QString &text);
template <> std::optional<WindowPeekListDirection> windowPeekFromRawValue<WindowPeekListDirection>(const QString &text);
template <> std::optional<WindowPeekSwipeAction> windowPeekFromRawValue<WindowPeekSwipeAction>(const QString &text);
template <> std::optional<WindowPeekNavDirection> windowPeekFromRawValue<WindowPeekNavDirection>(const QString &text);
template <> std::optional<WindowPeekMode> windowPeekFromRawValue<WindowPeekMode>(const QString &text);

// Every case in its order, for pickers (the mode has no list).
const std::array<WindowPeekStyle, 3> &allWindowPeekStyles();
const std::array<WindowPeekScope, 4> &allWindowPeekScopes();
const std::array<WindowPeekActivation, 2> &allWindowPeekActivations();
const std::array<WindowPeekListDirection, 2> &allWindowPeekListDirections();
const std::array<WindowPeekSwipeAction, 4> &allWindowPeekSwipeActions();
const std::array<WindowPeekNavDirection, 6> &allWindowPeekNavDirections();
