#pragma once
#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>

// The bits of a grab's modifier mask (the X core protocol's values).
namespace KeyGrabMask {
constexpr uint16_t shift = 1u << 0;
constexpr uint16_t control = 1u << 2;
constexpr uint16_t alt = 1u << 3;    // Mod1
constexpr uint16_t super = 1u << 6;  // Mod4
}  // namespace KeyGrabMask

enum class KeyGrabError {
    unavailable,   // the server refused: another client holds the combination
    invalidKey,    // the key code or modifiers are not acceptable
    noConnection,  // no keyboard to grab from (no X display)
};

// System-wide key combinations and the current keyboard layout. Key codes
// are the server's; modifiers are the server's mask without lock keys.
// Lives on the GUI thread and never blocks it on events: presses arrive as
// signals from the event loop.
class KeyGrabber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyGrabber() override = default;

    virtual bool isAvailable() const = 0;
    // Takes the combination in every state of the lock keys (Caps Lock, Num
    // Lock, Scroll Lock), or nothing at all.
    virtual std::expected<void, KeyGrabError> grab(uint32_t keyCode, uint16_t modifiers) = 0;
    virtual void ungrab(uint32_t keyCode, uint16_t modifiers) = 0;

    // Characters the keys type to their key codes, unshifted or shifted: a
    // character belongs to the first layout group that types it, in every
    // group (unshifted first, then the first key found).
    virtual QHash<QString, uint32_t> layoutKeyCodes() const = 0;
    // The key that produces a keysym (group by group, lowest level first).
    virtual std::optional<uint32_t> keyCodeForKeysym(uint32_t keysym) const = 0;
    // What a key types with no modifier in the current group; empty when it
    // types no character.
    virtual QString unmodifiedCharacters(uint32_t keyCode) const = 0;
    // Whether some layout group types the character, but only with AltGr (a
    // third shift level or beyond), so no key can stand for it in a shortcut.
    virtual bool typesOnlyBeyondShift(const QString &character) const = 0;

    // Whether another client holds the Super key pressed alone, as a window
    // manager that opens its menu with it does: its grab then takes the
    // keyboard at every press of Super, and no combination with Super reaches
    // anyone else.
    virtual bool superKeyHeldElsewhere() = 0;
    // Whether another client holds the combination, so that a grab of it
    // would be refused. One this grabber holds is not held elsewhere.
    virtual bool heldElsewhere(uint32_t keyCode, uint16_t modifiers) = 0;

signals:
    // A grabbed combination went down (once per press; auto-repeat and the
    // lock keys are filtered out).
    void pressed(uint32_t keyCode, uint16_t modifiers);
    // The keyboard map or the active layout group changed; key codes of
    // characters may differ now.
    void keyboardLayoutChanged();
};
