/*
 * Converts a binding to the forms other code needs: a text for comparing combinations, a Qt key
 * for menus, and a JSON object for storage. Comparison and menu key both start from the
 * lower-cased key, while JSON keeps keyEquivalent as it was entered. Reading JSON either yields a
 * complete binding or nothing.
 */
#include "hotkeys/HotkeyBinding.h"

#include "hotkeys/HotkeyKeyNames.h"

#include <QJsonValue>

// The modifiers come first as a number, so the first bar is always the separator, even when the
// key itself is a bar. Raw value 5 with key "K" gives "5|k".
QString HotkeyBinding::combinationKey() const
{
    return QString::number(modifiers.rawValue) + QLatin1Char('|') + normalizedKey();
}

Qt::Key HotkeyBinding::menuKeyEquivalent() const
{
    // Names have to be tested before the fallback at the end, which looks at the first character
    // only and would turn "left" into the L key.
    const QString key = normalizedKey();
    if (key.isEmpty()) return Qt::Key_Question;
    if (key == u"left") return Qt::Key_Left;
    if (key == u"right") return Qt::Key_Right;
    if (key == u"up") return Qt::Key_Up;
    if (key == u"down") return Qt::Key_Down;
    if (key == u"return" || key == u"enter") return Qt::Key_Return;
    if (key == u"space") return Qt::Key_Space;
    if (key == u"tab") return Qt::Key_Tab;
    if (key == u"escape" || key == u"esc") return Qt::Key_Escape;
    if (key == u"delete" || key == u"backspace") return Qt::Key_Backspace;
    // Neither a single character nor one of the names above: the keys they
    // stand for.
    if (key == u"forwarddelete") return Qt::Key_Delete;
    if (key == u"print") return Qt::Key_Print;
    // Qt numbers its function keys consecutively: "f5" gives Key_F1 + 4, which is Key_F5. A plain
    // "f" has no number and goes on to the letter case.
    if (auto n = functionKeyNumber(key)) return static_cast<Qt::Key>(Qt::Key_F1 + (*n - 1));
    // Qt names printable keys by their upper-case code point.
    const char32_t first = key.toUcs4().value(0);
    return static_cast<Qt::Key>(QString::fromUcs4(&first, 1).toUpper().toUcs4().value(0));
}

QJsonObject HotkeyBinding::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("action"), hotkeyaction::rawValue(action)},
                       {QStringLiteral("keyEquivalent"), keyEquivalent},
                       {QStringLiteral("modifiers"), modifiers.rawValue}};
}

std::optional<HotkeyBinding> HotkeyBinding::fromJson(const QJsonObject &o)
{
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue action = o.value(QStringLiteral("action"));
    const QJsonValue key = o.value(QStringLiteral("keyEquivalent"));
    const QJsonValue mods = o.value(QStringLiteral("modifiers"));
    // JSON has a single number type, so isDouble() holds for whole numbers too. A missing field is
    // undefined and fails its type test here.
    if (!id.isString() || !action.isString() || !key.isString() || !mods.isDouble()) return std::nullopt;
    // An integer that fits a signed 32-bit value, nothing else.
    const double m = mods.toDouble();
    if (m != static_cast<double>(static_cast<long long>(m)) || m < INT32_MIN || m > INT32_MAX)
        return std::nullopt;
    const auto a = hotkeyaction::fromRawValue(action.toString());
    if (!a) return std::nullopt;
    return HotkeyBinding{id.toString(), *a, key.toString(), HotkeyModifiers(static_cast<int>(m))};
}
