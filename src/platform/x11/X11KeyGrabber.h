#pragma once
#include "platform/KeyGrabber.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XConnection.h"

#include <QHash>
#include <QPointer>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;
class QTimer;

// Key grabs on the root window through a connection of its own, read by a
// socket notifier on the GUI thread (never a blocking read). Every grab is
// made once per subset of the lock modifiers found in the modifier map, so a
// combination works with Caps Lock, Num Lock or Scroll Lock on.
class X11KeyGrabber : public KeyGrabber {
    Q_OBJECT
public:
    explicit X11KeyGrabber(QObject *parent = nullptr);
    ~X11KeyGrabber() override;

    bool isAvailable() const override;
    std::expected<void, KeyGrabError> grab(uint32_t keyCode, uint16_t modifiers) override;
    void ungrab(uint32_t keyCode, uint16_t modifiers) override;
    QHash<QString, uint32_t> layoutKeyCodes() const override;
    std::optional<uint32_t> keyCodeForKeysym(uint32_t keysym) const override;
    QString unmodifiedCharacters(uint32_t keyCode) const override;
    bool typesOnlyBeyondShift(const QString &character) const override;
    bool superKeyHeldElsewhere() override;
    bool heldElsewhere(uint32_t keyCode, uint16_t modifiers) override;

    const X11Keymap &keymap() const { return *m_keymap; }

private:
    void readEvents();
    void scheduleRead();
    void handleXkbEvent(const xcb_generic_event_t *ev);
    void scheduleLayoutReload();
    void reloadLayout();
    std::vector<uint16_t> maskVariants(uint16_t modifiers) const;
    // Grabs and at once releases the combination: false when the server
    // refuses it to this client because another one holds it.
    bool refusedToUs(uint32_t keyCode, uint16_t modifiers);

    XConnection m_conn;
    std::unique_ptr<X11Keymap> m_keymap;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_layoutTimer = nullptr;
    bool m_readScheduled = false;
    bool m_detectableRepeat = false;
    // Every live grab with the exact masks it was made with, so that it is
    // released with the same ones even after the lock keys moved.
    std::map<std::pair<uint32_t, uint16_t>, std::vector<uint16_t>> m_grabs;
    // Keys of grabbed combinations that are down: a held key's repeats
    // don't fire again.
    QHash<uint32_t, bool> m_down;
    QHash<uint32_t, uint32_t> m_releaseTime;
    std::vector<uint32_t> m_signature;
};
