#pragma once
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The server's keyboard map as xkbcommon sees it, for one xcb connection:
// which keysyms each key gives per layout group, the active group, and which
// modifier bits the lock keys sit on.
class X11Keymap {
public:
    explicit X11Keymap(xcb_connection_t *conn);
    ~X11Keymap();
    X11Keymap(const X11Keymap &) = delete;
    X11Keymap &operator=(const X11Keymap &) = delete;

    bool ok() const { return m_keymap != nullptr; }
    // Reads the map, the active group and the lock modifiers again.
    bool reload();

    // The XKB extension's first event code (0 when XKB is missing).
    uint8_t firstEvent() const { return m_firstEvent; }
    int32_t deviceId() const { return m_deviceId; }
    uint32_t group() const { return m_group; }
    void setGroup(uint32_t group) { m_group = group; }

    // Keysym of a key at a shift level of the current group (nothing when
    // the key has no such level).
    std::optional<xkb_keysym_t> keysym(xcb_keycode_t code, uint32_t level) const;
    QString unmodifiedCharacters(xcb_keycode_t code) const;
    // Characters to the keys that type them, unshifted or shifted, looked up
    // group by group (groupOrder): a character belongs to the first group
    // that types it, in whichever group is active, so a user with two layouts
    // presses the same key for a shortcut in both. Within a group the
    // unshifted character and then the first key wins.
    QHash<QString, uint32_t> layoutKeyCodes() const;
    // Whether some group types the character, but only at a third or higher
    // shift level (AltGr), where no shortcut can name it.
    bool typesOnlyBeyondShift(const QString &character) const;
    // The key of a keysym: group by group (groupOrder), the lowest shift
    // level first.
    std::optional<xcb_keycode_t> keyCodeForKeysym(xkb_keysym_t sym) const;

    // Modifier mask bits of Caps Lock (always Lock), Num Lock and Scroll Lock,
    // as the server's modifier map has them.
    uint16_t lockModifiers() const { return m_lockMask; }
    uint16_t numLockMask() const { return m_numLockMask; }

    // What hot keys depend on: every keysym of every key in every group, and
    // the lock modifiers. Equal signatures mean every registration still
    // holds; a switch of the active group leaves it as it was.
    std::vector<uint32_t> signature() const;

private:
    void readLockModifiers();
    // The groups in the order keys are looked up in: those that type Latin
    // letters first, as the keyboard's own labels and the shortcuts' names
    // have them (a user whose first layout is Russian presses the key marked
    // "," for a "," shortcut, not Shift and the Russian layout's full stop
    // key, which "." has too), then the others, each in the server's order.
    std::vector<xkb_layout_index_t> groupOrder() const;
    uint32_t groupFor(xcb_keycode_t code) const;
    // Calls visit(code, group, level, keysym) for every keysym of the map,
    // group by group, level by level, key by key, until it answers true.
    template <typename Visit>
    void forEachKeysym(uint32_t minLevel, uint32_t maxLevel, Visit visit) const;

    xcb_connection_t *m_conn;
    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
    int32_t m_deviceId = -1;
    uint8_t m_firstEvent = 0;
    uint32_t m_group = 0;
    uint16_t m_lockMask = XCB_MOD_MASK_LOCK;
    uint16_t m_numLockMask = 0;
};
