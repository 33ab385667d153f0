#include "switcher/SwitcherKeys.h"

#include "platform/InputEvents.h"
#include "platform/KeyboardGrab.h"
#include "switcher/SwitcherController.h"
#include "switcher/SwitcherPanel.h"

#include <QHash>
#include <QKeyEvent>

namespace {

struct NamedKey {
    const char *name;
    Qt::Key qtKey;
};

// xkb keysym names of the keys the switcher's rules name.
const QHash<QString, NamedKey> &namedKeys()
{
    static const QHash<QString, NamedKey> table{
        {QStringLiteral("Tab"), {"tab", Qt::Key_Tab}},
        {QStringLiteral("ISO_Left_Tab"), {"tab", Qt::Key_Backtab}},
        {QStringLiteral("Escape"), {"escape", Qt::Key_Escape}},
        {QStringLiteral("Return"), {"return", Qt::Key_Return}},
        {QStringLiteral("KP_Enter"), {"return", Qt::Key_Enter}},
        {QStringLiteral("space"), {"space", Qt::Key_Space}},
        {QStringLiteral("Left"), {"left", Qt::Key_Left}},
        {QStringLiteral("Right"), {"right", Qt::Key_Right}},
        {QStringLiteral("Up"), {"up", Qt::Key_Up}},
        {QStringLiteral("Down"), {"down", Qt::Key_Down}},
        {QStringLiteral("BackSpace"), {"delete", Qt::Key_Backspace}},
        {QStringLiteral("Delete"), {"forwarddelete", Qt::Key_Delete}},
        {QStringLiteral("Home"), {"", Qt::Key_Home}},
        {QStringLiteral("End"), {"", Qt::Key_End}},
    };
    return table;
}

HotkeyModifiers fromInputModifiers(uint32_t bits) { return HotkeyModifiers(static_cast<int>(bits & 0xf)); }

bool isDeleteKey(const QString &name)
{
    return name == QLatin1String("delete") || name == QLatin1String("forwarddelete") ||
           name == QLatin1String("backspace");
}

// Letters, digits, space, "-", "_" and "." type into the query.
bool typesIntoQuery(const QString &characters)
{
    if (characters.isEmpty()) return false;
    const QChar c = characters.front();
    return c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' || c == u'.';
}

}  // namespace

WindowPeekKeyPress windowPeekKeyPress(const GrabbedKeyEvent &event)
{
    WindowPeekKeyPress out;
    out.modifiers = fromInputModifiers(event.modifiers);
    out.serverTime = static_cast<uint32_t>(event.timeMs);
    out.characters = event.unmodifiedText;
    out.text = event.text;
    if (const auto it = namedKeys().find(event.keyName); it != namedKeys().end()) {
        out.name = QString::fromLatin1(it->name);
        if (out.name == QLatin1String("space")) out.characters = QStringLiteral(" ");
    } else if (!event.unmodifiedText.isEmpty()) {
        out.name = event.unmodifiedText.toLower();
    }
    return out;
}

WindowPeekKeyPress windowPeekKeyPress(const QKeyEvent &event)
{
    WindowPeekKeyPress out;
    out.modifiers = HotkeyModifiers::fromEventFlags(event.modifiers());
    out.serverTime = static_cast<uint32_t>(event.timestamp());
    out.text = event.text();
    for (auto it = namedKeys().begin(); it != namedKeys().end(); ++it) {
        if (it->qtKey == event.key()) {
            out.name = QString::fromLatin1(it->name);
            break;
        }
    }
    if (out.name.isEmpty()) {
        const int key = event.key();
        if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) out.characters = QString(QChar(key)).toLower();
        else if (!event.text().isEmpty() && event.text().front().isPrint()) out.characters = event.text().toLower();
        out.name = out.characters;
    } else if (out.name == QLatin1String("space")) {
        out.characters = QStringLiteral(" ");
    }
    return out;
}

std::unique_ptr<QKeyEvent> toolkitKeyEvent(const WindowPeekKeyPress &key)
{
    Qt::Key qtKey = Qt::Key_unknown;
    for (auto it = namedKeys().begin(); it != namedKeys().end(); ++it)
        if (QLatin1String(it->name) == key.name && !key.name.isEmpty()) {
            qtKey = it->qtKey;
            break;
        }
    if (qtKey == Qt::Key_unknown && key.characters.size() == 1) {
        const QChar c = key.characters.front().toUpper();
        if (c.unicode() >= Qt::Key_Space && c.unicode() <= Qt::Key_AsciiTilde) qtKey = static_cast<Qt::Key>(c.unicode());
    }
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKey, key.modifiers.qtModifiers(), key.text);
}

bool WindowPeekController::handleKeyDown(const WindowPeekKeyPress &key)
{
    if (!m_isPresented || !m_session) return false;
    bringToFront();
    const HotkeyModifiers m = key.modifiers;
    const bool command = m.contains(HotkeyModifiers::command());
    const bool arranging = m_session->mode == WindowPeekMode::arrange;
    const QString &name = key.name;

    if (name == QLatin1String("escape")) {
        if (arranging) {
            exitArrangeMode();
        } else if (!m_session->query.isEmpty()) {
            setQuery(QString());
            m_isSearchFieldFocused = false;
            if (m_panel) m_panel->setFocus();
            emit changed();
        } else {
            dismiss(true);
        }
        return true;
    }
    if (name == QLatin1String("return")) {
        if (arranging && m_session->markedIDs.size() >= 2) applyArrange(WindowPeekArrangePreset::tile);
        else commitSelection();
        return true;
    }
    if (name == QLatin1String("space") && arranging) {
        WindowPeekSession next = *m_session;
        if (auto entry = next.selectedEntry()) next.toggleMark(entry->id);
        publish(next);
        emit changed();
        return true;
    }
    if (name == QLatin1String("f") && command && m_session->searchEnabled && !arranging) {
        focusSearch();
        return true;
    }
    if (name == QLatin1String("a") && command) {
        if (m_isSearchFieldFocused) return false;
        toggleArrangeMode();
        return true;
    }
    if (name == QLatin1String("tab")) {
        moveSelection(m.contains(HotkeyModifiers::shift()) ? WindowPeekNavDirection::previous
                                                           : WindowPeekNavDirection::next);
        return true;
    }
    if (name == QLatin1String("left") || name == QLatin1String("right") || name == QLatin1String("up") ||
        name == QLatin1String("down")) {
        if ((name == QLatin1String("left") || name == QLatin1String("right")) && m_isSearchFieldFocused) return false;
        const auto direction = windowPeekFromRawValue<WindowPeekNavDirection>(name);
        if (direction) moveSelection(*direction);
        return true;
    }
    if (command && (name == QLatin1String("w") || name == QLatin1String("q") || name == QLatin1String("m"))) {
        const auto entry = m_session->selectedEntry();
        if (!entry) return true;
        if (name == QLatin1String("w")) performAction(WindowPeekEntryAction::close, *entry);
        else if (name == QLatin1String("q")) performAction(WindowPeekEntryAction::quitApp, *entry);
        else if (m_services.actions)
            m_services.actions->perform(WindowPeekEntryAction::minimize, *entry, key.serverTime, this, {});
        return true;
    }
    if (isDeleteKey(name)) {
        if (!m_session->searchEnabled || arranging) return false;
        if (m.contains(HotkeyModifiers::option())) return false;
        if (command) {
            setQuery(QString());
            return true;
        }
        if (m_isSearchFieldFocused) return false;
        deleteBackward();
        return true;
    }
    if (m_session->searchEnabled && !arranging && !m_isSearchFieldFocused && typesIntoQuery(key.characters) &&
        !command && !m.contains(HotkeyModifiers::control())) {
        WindowPeekSession next = *m_session;
        next.typeCharacter(key.characters.left(1));
        publish(next);
        fitPanel();
        emit changed();
        return true;
    }
    return false;
}

void WindowPeekController::handleFlagsChanged(HotkeyModifiers held)
{
    if (!m_isPresented || !m_session || m_session->mode != WindowPeekMode::switching) return;
    if (m_releaseTracker.update(held)) commitSelection();
}

void WindowPeekController::setQuery(const QString &text)
{
    if (!m_session || !m_session->searchEnabled || m_session->mode != WindowPeekMode::switching) return;
    WindowPeekSession next = *m_session;
    next.query = text;
    next.refilter(true);
    publish(next);
    fitPanel();
    emit changed();
}

void WindowPeekController::deleteBackward()
{
    if (!m_session || !m_session->searchEnabled || m_session->mode != WindowPeekMode::switching) return;
    WindowPeekSession next = *m_session;
    next.typeCharacter(QString(QChar(0x08)));
    publish(next);
    fitPanel();
    emit changed();
}

void WindowPeekController::moveSelection(WindowPeekNavDirection direction)
{
    if (!m_session) return;
    WindowPeekSession next = *m_session;
    // The same layout the view draws: the panel's own frame, in points.
    const QSizeF frame = m_panel ? m_panel->panelSizeInPoints()
                                 : QSizeF(kWindowPeekFallbackPanelWidth, kWindowPeekFallbackPanelHeight);
    next.move(direction, frame);
    publish(next);
    emit changed();
}

void WindowPeekController::focusSearch()
{
    if (!m_session || !m_session->searchEnabled || m_session->mode == WindowPeekMode::arrange) return;
    m_isSearchFieldFocused = true;
    emit changed();
}

void WindowPeekController::selectEntry(int index, const WindowPeekEntry &entry)
{
    if (!m_session) return;
    WindowPeekSession next = *m_session;
    if (index >= 0 && index < static_cast<int>(next.filtered.size())) next.selectedIndex = index;
    if (next.mode == WindowPeekMode::arrange) {
        next.toggleMark(entry.id);
        publish(next);
        emit changed();
        return;
    }
    publish(next);
    performAction(WindowPeekEntryAction::focus, entry);
}

void WindowPeekController::middleClickEntry(const WindowPeekEntry &entry)
{
    if (!m_session || m_session->mode == WindowPeekMode::arrange) return;
    const WindowPeekPreferences prefs = preferences ? preferences() : WindowPeekPreferences::defaults();
    if (prefs.middleClickCloses) performAction(WindowPeekEntryAction::close, entry);
}

void WindowPeekController::performAction(WindowPeekEntryAction action, const WindowPeekEntry &entry)
{
    if (action == WindowPeekEntryAction::focus) {
        m_didFocusTarget = true;
        if (m_services.actions) m_services.actions->perform(action, entry, m_lastKeyTime, this, {});
        dismiss(true);
        return;
    }
    const bool drops = action == WindowPeekEntryAction::close || action == WindowPeekEntryAction::quitApp ||
                       action == WindowPeekEntryAction::closeAllInApp;
    if (!m_services.actions) return;
    const uint64_t generation = m_presentGeneration;
    const QString id = entry.id;
    m_services.actions->perform(action, entry, m_lastKeyTime, this, [this, drops, generation, id](bool ok) {
        // The entry leaves the list only when its window really went: a
        // refused close keeps it where the user can see it still exists.
        if (!drops || !ok || generation != m_presentGeneration || !m_session) return;
        WindowPeekSession next = *m_session;
        std::erase_if(next.entries, [&](const WindowPeekEntry &e) { return e.id == id; });
        next.markedIDs.removeAll(id);
        next.refilter(false);
        publish(next);
        if (next.filtered.empty()) {
            dismiss(true);
            return;
        }
        fitPanel();
        emit changed();
    });
}
