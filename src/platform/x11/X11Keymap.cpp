#include "platform/x11/X11Keymap.h"

#include "platform/x11/XConnection.h"

#include <xkbcommon/xkbcommon-x11.h>

namespace {

// The character of a keysym, or 0 for keys that type none (or a control
// character, which no binding names by character).
char32_t printable(xkb_keysym_t sym)
{
    const uint32_t c = xkb_keysym_to_utf32(sym);
    if (c < 0x20 || c == 0x7f) return 0;
    return static_cast<char32_t>(c);
}

// Shift levels looked at: XKB's key types have up to eight.
constexpr uint32_t kMaxLevel = 7;

}  // namespace

X11Keymap::X11Keymap(xcb_connection_t *conn) : m_conn(conn)
{
    if (!conn || xcb_connection_has_error(conn)) return;
    uint16_t major = 0, minor = 0;
    uint8_t baseEvent = 0, baseError = 0;
    if (!xkb_x11_setup_xkb_extension(conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &baseEvent, &baseError))
        return;
    m_firstEvent = baseEvent;
    m_deviceId = xkb_x11_get_core_keyboard_device_id(conn);
    if (m_deviceId < 0) return;
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_context) reload();
}

X11Keymap::~X11Keymap()
{
    if (m_keymap) xkb_keymap_unref(m_keymap);
    if (m_context) xkb_context_unref(m_context);
}

bool X11Keymap::reload()
{
    if (!m_context) return false;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(m_conn);
    if (device >= 0) m_deviceId = device;
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(m_context, m_conn, m_deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) return false;
    if (m_keymap) xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    if (xkb_state *state = xkb_x11_state_new_from_device(m_keymap, m_conn, m_deviceId)) {
        m_group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(state);
    }
    readLockModifiers();
    return true;
}

uint32_t X11Keymap::groupFor(xcb_keycode_t code) const
{
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(m_keymap, code);
    if (layouts == 0) return 0;
    // A group past the key's own groups wraps around, as the server does.
    return m_group % layouts;
}

std::optional<xkb_keysym_t> X11Keymap::keysym(xcb_keycode_t code, uint32_t level) const
{
    if (!m_keymap || xkb_keymap_num_layouts_for_key(m_keymap, code) == 0) return std::nullopt;
    const xkb_keysym_t *syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(m_keymap, code, groupFor(code), level, &syms);
    if (n < 1 || !syms) return std::nullopt;
    return syms[0];
}

QString X11Keymap::unmodifiedCharacters(xcb_keycode_t code) const
{
    const auto sym = keysym(code, 0);
    if (!sym) return {};
    const uint32_t c = xkb_keysym_to_utf32(*sym);
    if (c == 0) return {};
    const char32_t ch = static_cast<char32_t>(c);
    return QString::fromUcs4(&ch, 1);
}

std::vector<xkb_layout_index_t> X11Keymap::groupOrder() const
{
    const xkb_layout_index_t groups = m_keymap ? xkb_keymap_num_layouts(m_keymap) : 0;
    std::vector<xkb_layout_index_t> latin, others;
    const xkb_keycode_t lo = m_keymap ? xkb_keymap_min_keycode(m_keymap) : 1;
    const xkb_keycode_t hi = m_keymap ? std::min<xkb_keycode_t>(xkb_keymap_max_keycode(m_keymap), 255) : 0;
    for (xkb_layout_index_t g = 0; g < groups; ++g) {
        bool typesLatin = false;
        for (xkb_keycode_t code = lo; code <= hi && !typesLatin; ++code) {
            if (g >= xkb_keymap_num_layouts_for_key(m_keymap, code)) continue;
            const xkb_keysym_t *syms = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(m_keymap, code, g, 0, &syms);
            for (int i = 0; i < n; ++i) typesLatin = typesLatin || syms[i] == XKB_KEY_a;
        }
        (typesLatin ? latin : others).push_back(g);
    }
    latin.insert(latin.end(), others.begin(), others.end());
    return latin;
}

template <typename Visit>
void X11Keymap::forEachKeysym(uint32_t minLevel, uint32_t maxLevel, Visit visit) const
{
    if (!m_keymap) return;
    const xkb_keycode_t lo = xkb_keymap_min_keycode(m_keymap);
    const xkb_keycode_t hi = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(m_keymap), 255);
    for (const xkb_layout_index_t g : groupOrder()) {
        for (uint32_t level = minLevel; level <= maxLevel; ++level) {
            for (xkb_keycode_t code = lo; code <= hi; ++code) {
                // A key without this group would wrap to one of its own,
                // which an earlier group has been through already.
                if (g >= xkb_keymap_num_layouts_for_key(m_keymap, code) ||
                    level >= xkb_keymap_num_levels_for_key(m_keymap, code, g))
                    continue;
                const xkb_keysym_t *syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(m_keymap, code, g, level, &syms);
                for (int i = 0; i < n; ++i)
                    if (visit(static_cast<xcb_keycode_t>(code), g, level, syms[i])) return;
            }
        }
    }
}

QHash<QString, uint32_t> X11Keymap::layoutKeyCodes() const
{
    QHash<QString, uint32_t> map;
    forEachKeysym(0, 1, [&](xcb_keycode_t code, uint32_t, uint32_t, xkb_keysym_t sym) {
        // The keypad's "=", "-" or digits are never the key a shortcut means
        // (and Num Lock changes what they type).
        if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal) return false;
        const char32_t c = printable(sym);
        if (!c) return false;
        const QString text = QString::fromUcs4(&c, 1).toLower();
        if (!text.isEmpty() && !map.contains(text)) map.insert(text, code);
        return false;
    });
    return map;
}

bool X11Keymap::typesOnlyBeyondShift(const QString &character) const
{
    const QString wanted = character.toLower();
    if (wanted.isEmpty() || layoutKeyCodes().contains(wanted)) return false;
    bool found = false;
    forEachKeysym(2, kMaxLevel, [&](xcb_keycode_t, uint32_t, uint32_t, xkb_keysym_t sym) {
        const char32_t c = printable(sym);
        found = c && QString::fromUcs4(&c, 1).toLower() == wanted;
        return found;
    });
    return found;
}

std::optional<xcb_keycode_t> X11Keymap::keyCodeForKeysym(xkb_keysym_t sym) const
{
    std::optional<xcb_keycode_t> found;
    forEachKeysym(0, kMaxLevel, [&](xcb_keycode_t code, uint32_t, uint32_t, xkb_keysym_t s) {
        if (s == sym) found = code;
        return found.has_value();
    });
    return found;
}

std::vector<uint32_t> X11Keymap::signature() const
{
    std::vector<uint32_t> out{m_lockMask};
    if (!m_keymap) return out;
    out.push_back(xkb_keymap_num_layouts(m_keymap));
    forEachKeysym(0, kMaxLevel, [&](xcb_keycode_t code, uint32_t group, uint32_t level, xkb_keysym_t sym) {
        out.insert(out.end(), {code, group, level, sym});
        return false;
    });
    return out;
}

void X11Keymap::readLockModifiers()
{
    m_lockMask = XCB_MOD_MASK_LOCK;
    m_numLockMask = 0;
    XReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(m_conn, xcb_get_modifier_mapping(m_conn), nullptr));
    if (!reply || !m_keymap) return;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    auto keyGives = [this](xcb_keycode_t code, xkb_keysym_t wanted) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(m_keymap, code);
        for (xkb_layout_index_t g = 0; g < layouts; ++g) {
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(m_keymap, code, g);
            for (xkb_level_index_t l = 0; l < levels; ++l) {
                const xkb_keysym_t *syms = nullptr;
                const int n = xkb_keymap_key_get_syms_by_level(m_keymap, code, g, l, &syms);
                for (int i = 0; i < n; ++i)
                    if (syms[i] == wanted) return true;
            }
        }
        return false;
    };
    // Rows 0..7 are Shift, Lock, Control, Mod1..Mod5. Num Lock and Scroll
    // Lock may sit on any ModN; ignore them only on the bit they really use.
    for (int mod = 3; mod < 8; ++mod) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t code = codes[mod * perModifier + k];
            if (!code) continue;
            const uint16_t bit = static_cast<uint16_t>(1u << mod);
            if (keyGives(code, XKB_KEY_Num_Lock)) {
                m_numLockMask |= bit;
                m_lockMask |= bit;
            }
            if (keyGives(code, XKB_KEY_Scroll_Lock)) m_lockMask |= bit;
        }
    }
}
