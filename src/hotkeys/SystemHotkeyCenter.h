#pragma once
#include "platform/KeyGrabber.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

enum class HotkeyRegistrationError {
    unavailable,        // held by another program
    heldByThisProgram,  // registered already, by this centre
    invalidKey,         // the key code or modifiers can't be grabbed
    noKeyboard,         // no X display to register with
};

// The one owner of the application's system-wide key grabs: registrations
// under increasing identifiers (one counter for the whole application, so
// the bindings' monitor and the switcher's extra shortcuts never collide),
// the table from identifier to handler, and key-name lookups in the current
// keyboard layout. A press runs its handler on a later turn of the GUI
// thread's event loop. GUI thread only.
class SystemHotkeyCenter : public QObject {
    Q_OBJECT
public:
    explicit SystemHotkeyCenter(std::unique_ptr<KeyGrabber> grabber, QObject *parent = nullptr);
    // Releases every grab still registered.
    ~SystemHotkeyCenter() override;

    // The application's centre, made on first use on the X display.
    static SystemHotkeyCenter &shared();

    // Grabs the combination (server key code, X11 modifier mask as from
    // HotkeyModifiers::x11Modifiers) and returns its identifier. The
    // identifier is used up even when registration fails.
    std::expected<uint32_t, HotkeyRegistrationError> registerHotkey(uint32_t keyCode, uint16_t modifiers,
                                                                    std::function<void()> handler);
    // Releases a registration; unknown identifiers are ignored.
    void unregisterHotkey(uint32_t id);
    // Runs the handler registered under id, if there still is one.
    void handleHotKey(uint32_t id);

    uint32_t nextID() const { return m_nextID; }
    bool isRegistered(uint32_t id) const { return m_registrations.count(id) > 0; }
    int registrationCount() const { return static_cast<int>(m_registrations.size()); }

    // The keysym a special key name stands for ("left", "return", "tab",
    // "space" and " ", "escape", "delete" = BackSpace, "forwarddelete" =
    // Delete, "print", "f1" to "f24", ...).
    static std::optional<uint32_t> namedKeysym(const QString &name);
    // The server key code of a key name: special names first, then the given
    // layout map (or a fresh one).
    std::optional<uint32_t> keyCode(const QString &name, const QHash<QString, uint32_t> *layoutMap = nullptr) const;
    QHash<QString, uint32_t> layoutKeyCodes() const;
    // What a key types with no modifier in the current layout group.
    QString unmodifiedCharacters(uint32_t keyCode) const;
    // Whether the keyboard layout types the character only with AltGr.
    bool typesOnlyBeyondShift(const QString &character) const;
    // Whether another program holds the Super key alone (see KeyGrabber).
    bool superKeyHeldElsewhere();
    // Whether another program holds the combination of a key name and an
    // X11 modifier mask; false for one this program holds or that has no key.
    bool heldElsewhere(const QString &keyName, uint16_t modifiers);

    KeyGrabber &grabber() { return *m_grabber; }

signals:
    // The keyboard map or active layout changed: registrations of character
    // keys must be made again.
    void keyboardLayoutChanged();

private:
    struct Registration {
        uint32_t keyCode;
        uint16_t modifiers;
        std::function<void()> handler;
    };
    void onPressed(uint32_t keyCode, uint16_t modifiers);

    std::unique_ptr<KeyGrabber> m_grabber;
    std::map<uint32_t, Registration> m_registrations;
    std::map<std::pair<uint32_t, uint16_t>, uint32_t> m_byCombination;
    uint32_t m_nextID = 1;
};
