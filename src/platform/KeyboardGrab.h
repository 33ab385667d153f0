#pragma once
#include <QObject>
#include <QString>

#include <cstdint>

// One key event while the keyboard is held (see KeyboardGrab).
struct GrabbedKeyEvent {
    bool press = true;
    bool isRepeat = false;
    uint32_t keyCode = 0;
    uint32_t keysym = 0;     // level-0 keysym of the current layout group
    QString keyName;         // xkb name of that keysym: "Tab", "Escape", "Return", "BackSpace", "Left", "w", …
    QString text;            // what the key types with the modifiers held; empty for control characters
    QString unmodifiedText;  // what the key types with no modifier; empty for control characters
    uint32_t modifiers = 0;  // InputModifier bits (InputEvents.h) held when the key went down or up
    int64_t timeMs = 0;      // the server's timestamp, for requests that must carry the user's time
};

// Every key of the keyboard for this program, for as long as a panel needs
// them whatever the window manager does with the focus (an active grab, the
// counterpart of KeyGrabber's passive one). Lives on the GUI thread and never
// blocks it: the grab is asked for and answered asynchronously, and events
// arrive as signals from the event loop.
class KeyboardGrab : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyboardGrab() override = default;

    virtual bool isAvailable() const = 0;
    // Asks for the keyboard. While another client holds it (the hot key that
    // opened the panel is still down under its passive grab) the request is
    // repeated for a short while; `started` or `refused` follows. Also reads
    // the live modifier state, reported through `modifiersChanged`, so a
    // modifier released before the grab began is not missed.
    virtual void begin() = 0;
    // Gives the keyboard back (also a grab still being asked for). Safe to
    // call at any time, any number of times.
    virtual void end() = 0;
    // Began and not yet ended (the grab may still be on its way).
    virtual bool isActive() const = 0;
    // The modifiers the server last reported as held (InputModifier bits),
    // after reading what has already arrived; never waits for the server.
    virtual uint32_t heldModifiers() = 0;

signals:
    void started();
    void refused();
    void keyEvent(const GrabbedKeyEvent &event);
    // The modifiers held changed (InputModifier bits), or were read afresh.
    void modifiersChanged(uint32_t modifiers);
};
