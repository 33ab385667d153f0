/*
 * Converts a shortcut slot to and from the JSON object it is stored as. Enum values travel as
 * their raw values and modifiers as a plain integer. Writing cannot fail, while reading tests the
 * values before it hands anything back, so a caller gets a complete shortcut or none.
 */
#include "switcher/WindowPeekShortcut.h"

#include <QJsonValue>
#include <limits>

WindowPeekShortcut WindowPeekShortcut::emptySlot(int slot)
{
    WindowPeekShortcut s;
    // Slot 3 gives "peek-3"; the number is not range-checked here.
    s.id = QStringLiteral("peek-") + QString::number(slot);
    return s;
}

QJsonObject WindowPeekShortcut::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("enabled"), enabled);
    o.insert(QStringLiteral("keyEquivalent"), keyEquivalent);
    o.insert(QStringLiteral("modifiers"), modifiers.rawValue);
    o.insert(QStringLiteral("scope"), rawValue(scope));
    if (styleOverride) o.insert(QStringLiteral("styleOverride"), rawValue(*styleOverride));
    o.insert(QStringLiteral("activation"), rawValue(activation));
    return o;
}

namespace {

// A JSON number that is a whole number within the range of int.
std::optional<int> wholeInt(const QJsonValue &v)
{
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (d != static_cast<double>(static_cast<long long>(d))) return std::nullopt;
    // Both limits of int are exact as doubles, so 2147483647 passes, 2147483648 is refused, and
    // the cast below cannot overflow.
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(d);
}

}  // namespace

std::optional<WindowPeekShortcut> WindowPeekShortcut::fromJson(const QJsonObject &o)
{
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue enabled = o.value(QStringLiteral("enabled"));
    const QJsonValue key = o.value(QStringLiteral("keyEquivalent"));
    const QJsonValue modifiers = o.value(QStringLiteral("modifiers"));
    const QJsonValue scope = o.value(QStringLiteral("scope"));
    const QJsonValue style = o.value(QStringLiteral("styleOverride"));
    const QJsonValue activation = o.value(QStringLiteral("activation"));
    // A missing key reads as an undefined value, which fails these type tests just as a wrong type
    // does.
    if (!id.isString() || !enabled.isBool() || !key.isString() || !scope.isString() || !activation.isString())
        return std::nullopt;
    const auto mods = wholeInt(modifiers);
    const auto sc = windowPeekFromRawValue<WindowPeekScope>(scope.toString());
    const auto act = windowPeekFromRawValue<WindowPeekActivation>(activation.toString());
    if (!mods || !sc || !act) return std::nullopt;
    WindowPeekShortcut s;
    s.id = id.toString();
    s.enabled = enabled.toBool();
    s.keyEquivalent = key.toString();
    s.modifiers = HotkeyModifiers(*mods);
    s.scope = *sc;
    s.activation = *act;
    // Absent and null both leave the override empty. A string that matches no style refuses the
    // whole shortcut instead of quietly dropping the override.
    if (!style.isUndefined() && !style.isNull()) {
        if (!style.isString()) return std::nullopt;
        const auto st = windowPeekFromRawValue<WindowPeekStyle>(style.toString());
        if (!st) return std::nullopt;
        s.styleOverride = *st;
    }
    return s;
}
