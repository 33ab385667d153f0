#pragma once
#include "windows/WindowSnapAction.h"

#include <QString>
#include <QUrl>
#include <optional>

// What a "vellumark:" URL asks of the window manager.
struct WindowURLCommand {
    enum class Kind { snap, unknownAction, openPalette, openSwitcher };
    Kind kind = Kind::unknownAction;
    WindowSnapAction action = WindowSnapAction::leftHalf;  // for `snap`
    // For `unknownAction`: the name that did not resolve, lower case, made
    // safe to show (control characters removed, at most 80 characters).
    QString name;

    static WindowURLCommand snap(WindowSnapAction a) { return {Kind::snap, a, {}}; }
    static WindowURLCommand unknownAction(const QString &n) { return {Kind::unknownAction, WindowSnapAction::leftHalf, n}; }
    static WindowURLCommand openPalette() { return {Kind::openPalette, WindowSnapAction::leftHalf, {}}; }
    static WindowURLCommand openSwitcher() { return {Kind::openSwitcher, WindowSnapAction::leftHalf, {}}; }
    bool operator==(const WindowURLCommand &) const = default;
};

// None when the URL is not one of ours; otherwise one of the four commands.
std::optional<WindowURLCommand> parseWindowCommandURL(const QUrl &url);
// Raw values in any case, hyphenated or underscored forms, and aliases.
std::optional<WindowSnapAction> parseSnapActionName(const QString &text);
// "left-half" → "leftHalf".
QString kebabToCamelCase(const QString &text);
// Outside text made fit to show: control characters removed, at most 80
// characters.
QString displaySafeActionName(const QString &text);
// The notice for a name that resolved to no action.
QString unknownSnapActionNotice(const QString &name);
