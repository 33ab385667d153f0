/*
 * Turns key grabs into handler calls and key names into key codes. A registration is grabbed first
 * and then entered in two maps, from id to handler and from combination to id, which must change
 * together. A press comes back from the grabber through onPressed, which finds the id by
 * combination and queues handleHotKey. Key names are resolved through the fixed table of named
 * keys first and through the keyboard layout after that.
 */
#include "hotkeys/SystemHotkeyCenter.h"

#include "hotkeys/HotkeyKeyNames.h"
#include "platform/Platform.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QCoreApplication>
#include <QPointer>

SystemHotkeyCenter::SystemHotkeyCenter(std::unique_ptr<KeyGrabber> grabber, QObject *parent)
    : QObject(parent), m_grabber(std::move(grabber))
{
    connect(m_grabber.get(), &KeyGrabber::pressed, this, &SystemHotkeyCenter::onPressed);
    // The signal is passed straight on: existing grabs stay on their old key codes until whoever
    // registered them does so again.
    connect(m_grabber.get(), &KeyGrabber::keyboardLayoutChanged, this, &SystemHotkeyCenter::keyboardLayoutChanged);
}

SystemHotkeyCenter::~SystemHotkeyCenter()
{
    // Has to happen in the destructor body, while the m_grabber member still exists.
    for (const auto &[id, r] : m_registrations) m_grabber->ungrab(r.keyCode, r.modifiers);
}

SystemHotkeyCenter &SystemHotkeyCenter::shared()
{
    // Lives as long as the application object; the grabber's connection
    // closes with it.
    static QPointer<SystemHotkeyCenter> center;
    // QPointer becomes null once the application has deleted its child, so a call after that makes
    // a new centre instead of returning a dangling reference.
    if (!center) {
        center = new SystemHotkeyCenter(platform::makeKeyGrabber());
        if (auto *app = QCoreApplication::instance()) center->setParent(app);
    }
    return *center;
}

std::expected<uint32_t, HotkeyRegistrationError> SystemHotkeyCenter::registerHotkey(uint32_t keyCode,
                                                                                    uint16_t modifiers,
                                                                                    std::function<void()> handler)
{
    const uint32_t id = m_nextID++;
    const auto combination = std::make_pair(keyCode, modifiers);
    // Checked before the grabber is asked, so a clash within the program gets its own error and
    // the first registration keeps its handler.
    if (m_byCombination.count(combination)) return std::unexpected(HotkeyRegistrationError::heldByThisProgram);
    auto grabbed = m_grabber->grab(keyCode, modifiers);
    if (!grabbed) {
        switch (grabbed.error()) {
        case KeyGrabError::unavailable: return std::unexpected(HotkeyRegistrationError::unavailable);
        case KeyGrabError::invalidKey: return std::unexpected(HotkeyRegistrationError::invalidKey);
        case KeyGrabError::noConnection: return std::unexpected(HotkeyRegistrationError::noKeyboard);
        }
    }
    // Entered only after the grab succeeded, so each entry in the maps stands for a held grab that
    // must be released later.
    m_registrations.emplace(id, Registration{keyCode, modifiers, std::move(handler)});
    m_byCombination.emplace(combination, id);
    return id;
}

void SystemHotkeyCenter::unregisterHotkey(uint32_t id)
{
    auto it = m_registrations.find(id);
    if (it == m_registrations.end()) return;
    // The grab and the combination entry are released first because both are read through the
    // iterator, which the last erase invalidates.
    m_grabber->ungrab(it->second.keyCode, it->second.modifiers);
    m_byCombination.erase(std::make_pair(it->second.keyCode, it->second.modifiers));
    m_registrations.erase(it);
}

void SystemHotkeyCenter::handleHotKey(uint32_t id)
{
    auto it = m_registrations.find(id);
    // A press may have been queued before its registration was removed; it then ends here.
    if (it == m_registrations.end() || !it->second.handler) return;
    // The handler may unregister itself: call a copy.
    auto handler = it->second.handler;
    handler();
}

// The pair must equal the registered one exactly; a press with an additional modifier bit finds
// nothing.
void SystemHotkeyCenter::onPressed(uint32_t keyCode, uint16_t modifiers)
{
    auto it = m_byCombination.find(std::make_pair(keyCode, modifiers));
    if (it == m_byCombination.end()) return;
    // The id is carried rather than the iterator, since the entry may be gone by the later turn.
    // Ids count upwards, so a queued press doesn't reach the handler of a newer registration on
    // the same keys.
    const uint32_t id = it->second;
    // Never inside the event read: the handler runs on a later turn.
    QMetaObject::invokeMethod(this, [this, id] { handleHotKey(id); }, Qt::QueuedConnection);
}

std::optional<uint32_t> SystemHotkeyCenter::namedKeysym(const QString &name)
{
    static const QHash<QString, uint32_t> names{
        {QStringLiteral("left"), XKB_KEY_Left},
        {QStringLiteral("right"), XKB_KEY_Right},
        {QStringLiteral("up"), XKB_KEY_Up},
        {QStringLiteral("down"), XKB_KEY_Down},
        {QStringLiteral("return"), XKB_KEY_Return},
        {QStringLiteral("enter"), XKB_KEY_Return},
        {QStringLiteral("tab"), XKB_KEY_Tab},
        {QStringLiteral("space"), XKB_KEY_space},
        {QStringLiteral(" "), XKB_KEY_space},
        {QStringLiteral("escape"), XKB_KEY_Escape},
        {QStringLiteral("esc"), XKB_KEY_Escape},
        {QStringLiteral("delete"), XKB_KEY_BackSpace},
        {QStringLiteral("backspace"), XKB_KEY_BackSpace},
        {QStringLiteral("forwarddelete"), XKB_KEY_Delete},
        {QStringLiteral("print"), XKB_KEY_Print},
    };
    // The function keysyms are consecutive: "f12" gives XKB_KEY_F1 + 11, which is XKB_KEY_F12.
    if (auto n = functionKeyNumber(name)) return XKB_KEY_F1 + uint32_t(*n - 1);
    auto it = names.constFind(name.toLower());
    if (it == names.constEnd()) return std::nullopt;
    return *it;
}

// A caller resolving many names can pass one map from layoutKeyCodes and spare a new one for each
// name. A given map is final: a character absent from it gives nothing, with no second try on a
// fresh map. Named keys bypass the map and go to the grabber by keysym.
std::optional<uint32_t> SystemHotkeyCenter::keyCode(const QString &name,
                                                    const QHash<QString, uint32_t> *layoutMap) const
{
    const QString key = name.toLower();
    if (key.isEmpty()) return std::nullopt;
    if (auto sym = namedKeysym(key)) return m_grabber->keyCodeForKeysym(*sym);
    if (layoutMap) {
        auto it = layoutMap->constFind(key);
        return it == layoutMap->constEnd() ? std::nullopt : std::optional<uint32_t>(*it);
    }
    const auto fresh = layoutKeyCodes();
    auto it = fresh.constFind(key);
    return it == fresh.constEnd() ? std::nullopt : std::optional<uint32_t>(*it);
}

QHash<QString, uint32_t> SystemHotkeyCenter::layoutKeyCodes() const { return m_grabber->layoutKeyCodes(); }

QString SystemHotkeyCenter::unmodifiedCharacters(uint32_t keyCode) const
{
    return m_grabber->unmodifiedCharacters(keyCode);
}

bool SystemHotkeyCenter::typesOnlyBeyondShift(const QString &character) const
{
    return m_grabber->typesOnlyBeyondShift(character);
}

bool SystemHotkeyCenter::superKeyHeldElsewhere() { return m_grabber->superKeyHeldElsewhere(); }

bool SystemHotkeyCenter::heldElsewhere(const QString &keyName, uint16_t modifiers)
{
    const auto code = keyCode(keyName);
    // A combination registered here is answered without asking the grabber, as is a name with no
    // key in the current layout.
    if (!code || m_byCombination.count(std::make_pair(*code, modifiers))) return false;
    return m_grabber->heldElsewhere(*code, modifiers);
}
