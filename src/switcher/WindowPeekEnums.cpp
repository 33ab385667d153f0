/*
 * Turns the switcher's closed sets of choices into text and back. Writing goes through one
 * rawValue overload per enum; reading goes through fromTable, which writes out each listed case
 * with that same overload and compares. The names are thus spelled once, and the two directions
 * cannot drift apart. The lists for pickers double as the tables for reading, so a new enumerator
 * needs both a name in rawValue and a place in its list.
 */
#include "switcher/WindowPeekEnums.h"

namespace {

// Works for any enum here because overload resolution picks the matching rawValue and N comes from
// the array passed in.
template <typename Enum, size_t N>
std::optional<Enum> fromTable(const std::array<Enum, N> &cases, const QString &text)
{
    // A plain scan is enough for at most six cases. The comparison is exact: "appIcons" yields
    // WindowPeekStyle::appIcons, while "AppIcons" or " appIcons" falls through to none.
    for (Enum e : cases)
        if (rawValue(e) == text) return e;
    return std::nullopt;
}

// Exists only so that a mode can be read from text. A mode missing here would still be written by
// rawValue but could not be read back.
const std::array<WindowPeekMode, 2> kModes{WindowPeekMode::switching, WindowPeekMode::arrange};

}  // namespace

QString rawValue(WindowPeekStyle value)
{
    // There is no default label, so a compiler that checks switches over enums can point out an
    // enumerator without a name.
    switch (value) {
    case WindowPeekStyle::thumbnails: return QStringLiteral("thumbnails");
    case WindowPeekStyle::appIcons: return QStringLiteral("appIcons");
    case WindowPeekStyle::titles: return QStringLiteral("titles");
    }
    // Reached only by a value that matches no label, for instance one cast from an integer. The
    // null string equals empty text, so a listed case without a label would be matched by empty
    // input.
    return {};
}

QString rawValue(WindowPeekScope value)
{
    switch (value) {
    case WindowPeekScope::allWindows: return QStringLiteral("allWindows");
    case WindowPeekScope::currentScreen: return QStringLiteral("currentScreen");
    case WindowPeekScope::sameApp: return QStringLiteral("sameApp");
    case WindowPeekScope::excludeMinimized: return QStringLiteral("excludeMinimized");
    }
    return {};
}

QString rawValue(WindowPeekActivation value)
{
    // Every value other than keepOpen is written as "releaseToSelect"; a third case would need a
    // branch of its own or it would silently take that name.
    return value == WindowPeekActivation::keepOpen ? QStringLiteral("keepOpen") : QStringLiteral("releaseToSelect");
}

QString rawValue(WindowPeekListDirection value)
{
    return value == WindowPeekListDirection::horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical");
}

QString rawValue(WindowPeekSwipeAction value)
{
    switch (value) {
    case WindowPeekSwipeAction::none: return QStringLiteral("none");
    case WindowPeekSwipeAction::minimize: return QStringLiteral("minimize");
    case WindowPeekSwipeAction::maximize: return QStringLiteral("maximize");
    case WindowPeekSwipeAction::close: return QStringLiteral("close");
    }
    return {};
}

QString rawValue(WindowPeekNavDirection value)
{
    switch (value) {
    case WindowPeekNavDirection::next: return QStringLiteral("next");
    case WindowPeekNavDirection::previous: return QStringLiteral("previous");
    case WindowPeekNavDirection::left: return QStringLiteral("left");
    case WindowPeekNavDirection::right: return QStringLiteral("right");
    case WindowPeekNavDirection::up: return QStringLiteral("up");
    case WindowPeekNavDirection::down: return QStringLiteral("down");
    }
    return {};
}

QString rawValue(WindowPeekMode value)
{
    // As with the other two-way sets, anything that is not switching is written as "arrange".
    return value == WindowPeekMode::switching ? QStringLiteral("switching") : QStringLiteral("arrange");
}

// The primary template has no body, so each enum that is to be read needs such a specialization,
// declared in the header before callers use it.
template <> std::optional<WindowPeekStyle> windowPeekFromRawValue<WindowPeekStyle>(const QString &text)
{
    return fromTable(allWindowPeekStyles(), text);
}
template <> std::optional<WindowPeekScope> windowPeekFromRawValue<WindowPeekScope>(const QString &text)
{
    return fromTable(allWindowPeekScopes(), text);
}
template <> std::optional<WindowPeekActivation> windowPeekFromRawValue<WindowPeekActivation>(const QString &text)
{
    return fromTable(allWindowPeekActivations(), text);
}
template <>
std::optional<WindowPeekListDirection> windowPeekFromRawValue<WindowPeekListDirection>(const QString &text)
{
    return fromTable(allWindowPeekListDirections(), text);
}
// The action none is a real result: the text "none" gives an optional that holds
// WindowPeekSwipeAction::none, whereas unknown text gives an empty optional.
template <> std::optional<WindowPeekSwipeAction> windowPeekFromRawValue<WindowPeekSwipeAction>(const QString &text)
{
    return fromTable(allWindowPeekSwipeActions(), text);
}
template <> std::optional<WindowPeekNavDirection> windowPeekFromRawValue<WindowPeekNavDirection>(const QString &text)
{
    return fromTable(allWindowPeekNavDirections(), text);
}
template <> std::optional<WindowPeekMode> windowPeekFromRawValue<WindowPeekMode>(const QString &text)
{
    return fromTable(kModes, text);
}

const std::array<WindowPeekStyle, 3> &allWindowPeekStyles()
{
    // Built once and returned by reference, so callers may keep the reference for as long as the
    // program runs. The size is part of the type and must grow with the enum; a size of 4 with
    // three initializers would compile and repeat thumbnails, the enumerator with value 0.
    static const std::array<WindowPeekStyle, 3> all{WindowPeekStyle::thumbnails, WindowPeekStyle::appIcons,
                                                    WindowPeekStyle::titles};
    return all;
}

const std::array<WindowPeekScope, 4> &allWindowPeekScopes()
{
    static const std::array<WindowPeekScope, 4> all{WindowPeekScope::allWindows, WindowPeekScope::currentScreen,
                                                    WindowPeekScope::sameApp, WindowPeekScope::excludeMinimized};
    return all;
}

const std::array<WindowPeekActivation, 2> &allWindowPeekActivations()
{
    static const std::array<WindowPeekActivation, 2> all{WindowPeekActivation::keepOpen,
                                                         WindowPeekActivation::releaseToSelect};
    return all;
}

const std::array<WindowPeekListDirection, 2> &allWindowPeekListDirections()
{
    static const std::array<WindowPeekListDirection, 2> all{WindowPeekListDirection::horizontal,
                                                            WindowPeekListDirection::vertical};
    return all;
}

const std::array<WindowPeekSwipeAction, 4> &allWindowPeekSwipeActions()
{
    static const std::array<WindowPeekSwipeAction, 4> all{WindowPeekSwipeAction::none, WindowPeekSwipeAction::minimize,
                                                          WindowPeekSwipeAction::maximize, WindowPeekSwipeAction::close};
    return all;
}

const std::array<WindowPeekNavDirection, 6> &allWindowPeekNavDirections()
{
    static const std::array<WindowPeekNavDirection, 6> all{
        WindowPeekNavDirection::next, WindowPeekNavDirection::previous, WindowPeekNavDirection::left,
        WindowPeekNavDirection::right, WindowPeekNavDirection::up,       WindowPeekNavDirection::down};
    return all;
}
