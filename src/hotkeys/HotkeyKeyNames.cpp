/*
 * Translates between key events, stored key names and the text shown to the user. A key press
 * becomes a list of candidate names: a fixed name for special keys, otherwise the characters the
 * key types, reduced by normalizeKeyCharacters() to one lower-case character or a name. In the
 * other direction, formatHotkey() joins the modifiers and the key's glyph into a label.
 */
#include "hotkeys/HotkeyKeyNames.h"

#include "hotkeys/SystemHotkeyCenter.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

QString hotkeyKeyGlyph(const QString &key)
{
    const QString k = key.toLower();
    if (k == u"left") return QStringLiteral("←");
    if (k == u"right") return QStringLiteral("→");
    if (k == u"up") return QStringLiteral("↑");
    if (k == u"down") return QStringLiteral("↓");
    if (k == u"return" || k == u"enter") return QStringLiteral("Enter");
    if (k == u"tab") return QStringLiteral("Tab");
    if (k == u"escape" || k == u"esc") return QStringLiteral("Esc");
    // The space bar is stored as a space character when recorded.
    if (k == u"space" || k == u" ") return QStringLiteral("Space");
    if (k == u"delete" || k == u"backspace") return QStringLiteral("Backspace");
    if (k == u"forwarddelete") return QStringLiteral("Delete");
    if (k == u"print") return QStringLiteral("Print");
    // Any other key is shown in upper case: "k" as "K", "f5" as "F5".
    return key.toUpper();
}

QString formatHotkey(const QString &key, HotkeyModifiers modifiers)
{
    if (key.toLower().isEmpty()) return QStringLiteral("None");
    QStringList parts;
    // The order of the tests fixes the order in the label: "k" with Shift and Control always reads
    // Ctrl+Shift+K.
    if (modifiers.contains(HotkeyModifiers::control())) parts << QStringLiteral("Ctrl");
    if (modifiers.contains(HotkeyModifiers::option())) parts << QStringLiteral("Alt");
    if (modifiers.contains(HotkeyModifiers::shift())) parts << QStringLiteral("Shift");
    if (modifiers.contains(HotkeyModifiers::command())) parts << QStringLiteral("Super");
    parts << hotkeyKeyGlyph(key);
    return parts.join(QLatin1Char('+'));
}

std::optional<QString> keyNameForKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("return");
    // Shift+Tab arrives as Backtab; it is the same key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("tab");
    // In stored names "delete" means Backspace, and the Delete key is "forwarddelete"; the glyphs
    // and menu keys follow the same convention.
    case Qt::Key_Backspace: return QStringLiteral("delete");
    case Qt::Key_Escape: return QStringLiteral("escape");
    case Qt::Key_Delete: return QStringLiteral("forwarddelete");
    case Qt::Key_Left: return QStringLiteral("left");
    case Qt::Key_Right: return QStringLiteral("right");
    case Qt::Key_Down: return QStringLiteral("down");
    case Qt::Key_Up: return QStringLiteral("up");
    // Alt+Print arrives as SysReq: the key's second level on every layout.
    case Qt::Key_Print:
    case Qt::Key_SysReq: return QStringLiteral("print");
    default:
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return QStringLiteral("f%1").arg(qtKey - Qt::Key_F1 + 1);
        return std::nullopt;
    }
}

std::optional<int> functionKeyNumber(const QString &key)
{
    // Anchored at both ends and without leading zeros: "f1" and "f24" match, but "f", "f0", "f05"
    // and "f25" don't. Static, so that the pattern is compiled only once.
    static const QRegularExpression functionKey(QStringLiteral("^f([1-9]|1[0-9]|2[0-4])$"));
    const auto match = functionKey.match(key.toLower());
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

bool keyStandsAlone(const QString &key) { return key.toLower() == u"print" || functionKeyNumber(key).has_value(); }

std::optional<QString> normalizeKeyCharacters(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.isEmpty()) return std::nullopt;
    // Control characters are turned into the names used for the same keys elsewhere, so that both
    // routes to a name agree.
    if (lower == u"\t") return QStringLiteral("tab");
    if (lower == u"\x1b") return QStringLiteral("escape");
    if (lower == u"\b" || lower == u"\x7f") return QStringLiteral("delete");
    // Cuts at a grapheme boundary, not after one code unit, so a letter with a combining accent or
    // a surrogate pair stays whole. "ab" gives "a".
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lower);
    const qsizetype end = graphemes.toNextBoundary();
    return lower.left(end > 0 ? end : 1);
}

// The unmodified character comes before the shifted one, and callers that want one name take the
// first. On a US layout, Shift+1 gives "1" and then "!", so "1" is recorded. An empty list means
// that the key has no usable name.
QStringList hotkeyKeyNames(const QKeyEvent &event, const QString &unmodifiedCharacters)
{
    if (auto named = keyNameForKeyCode(event.key())) return {*named};
    QStringList names;
    if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
        if (auto n = normalizeKeyCharacters(unmodifiedCharacters)) names << *n;
    }
    // The characters of the key with Shift considered but no other modifier:
    // Qt names printable keys by their (upper-case) code point.
    QString ignoring;
    const int key = event.key();
    // Qt's codes for keys without a character begin at Key_Escape; smaller ones are code points.
    if (key > 0 && key < Qt::Key_Escape) {
        const char32_t c = static_cast<char32_t>(key);
        ignoring = QString::fromUcs4(&c, 1);
    } else if (key == Qt::Key_unknown || key == 0) {
        // The event's text can be altered by held modifiers, so it serves only when Qt couldn't
        // identify the key. Other special keys leave this text empty and add no name.
        ignoring = event.text();
    }
    if (auto n = normalizeKeyCharacters(ignoring); n && !names.contains(*n)) names << *n;
    return names;
}

QStringList hotkeyKeyNames(const QKeyEvent &event)
{
    // Looked up by the physical key's scan code, since the event itself carries only the result
    // with modifiers applied.
    return hotkeyKeyNames(event, SystemHotkeyCenter::shared().unmodifiedCharacters(event.nativeScanCode()));
}
