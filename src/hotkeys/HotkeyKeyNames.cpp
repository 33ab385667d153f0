#include "hotkeys/HotkeyKeyNames.h"

#include "hotkeys/SystemHotkeyCenter.h"

#include <QKeyEvent>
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
    return key.toUpper();
}

QString formatHotkey(const QString &key, HotkeyModifiers modifiers)
{
    if (key.toLower().isEmpty()) return QStringLiteral("None");
    QStringList parts;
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
    case Qt::Key_Backspace: return QStringLiteral("delete");
    case Qt::Key_Escape: return QStringLiteral("escape");
    case Qt::Key_Delete: return QStringLiteral("forwarddelete");
    case Qt::Key_Left: return QStringLiteral("left");
    case Qt::Key_Right: return QStringLiteral("right");
    case Qt::Key_Down: return QStringLiteral("down");
    case Qt::Key_Up: return QStringLiteral("up");
    default: return std::nullopt;
    }
}

std::optional<QString> normalizeKeyCharacters(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.isEmpty()) return std::nullopt;
    if (lower == u"\t") return QStringLiteral("tab");
    if (lower == u"\x1b") return QStringLiteral("escape");
    if (lower == u"\b" || lower == u"\x7f") return QStringLiteral("delete");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, lower);
    const qsizetype end = graphemes.toNextBoundary();
    return lower.left(end > 0 ? end : 1);
}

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
    if (key > 0 && key < Qt::Key_Escape) {
        const char32_t c = static_cast<char32_t>(key);
        ignoring = QString::fromUcs4(&c, 1);
    } else if (key == Qt::Key_unknown || key == 0) {
        ignoring = event.text();
    }
    if (auto n = normalizeKeyCharacters(ignoring); n && !names.contains(*n)) names << *n;
    return names;
}

QStringList hotkeyKeyNames(const QKeyEvent &event)
{
    return hotkeyKeyNames(event, SystemHotkeyCenter::shared().unmodifiedCharacters(event.nativeScanCode()));
}
