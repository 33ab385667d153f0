/*
 * Turns a test's calls into the monitor's signals and keeps the latest pointer state for the
 * getters. Pointer helpers go through send, which stores the state and then emits; key emits
 * directly. Events are sent whether or not start has been called, and handlers joined directly to
 * the signals run before the helper returns.
 */
#pragma once
#include "platform/InputEvents.h"

// Pointer and key events a test sends by hand, as the desktop's monitor would
// deliver them.
class FakeInputMonitor : public GlobalInputMonitor {
public:
    bool start() override
    {
        // With available false the start fails and the monitor stays stopped.
        running = available;
        return running;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    QPoint pointerPixel() const override { return pointer; }
    uint32_t currentModifiers() const override { return modifiers; }
    uint32_t pressedButtons() const override { return buttons; }

    // Root pixels, as the real monitor reports them.
    void motion(QPoint pixel, uint32_t heldButtons = 0, uint32_t heldModifiers = 0)
    {
        send(GlobalPointerEvent::Kind::motion, 0, pixel, heldButtons, heldModifiers);
    }
    // The held mask is 1 shifted by the button number, so button 1 gives 2, which is kLeft.
    void press(QPoint pixel, int button = 1) { send(GlobalPointerEvent::Kind::press, button, pixel, 1u << button, 0); }
    // Reports no button held, even if another was pressed before.
    void release(QPoint pixel, int button = 1) { send(GlobalPointerEvent::Kind::release, button, pixel, 0, 0); }
    static constexpr uint32_t kLeft = 1u << 1;

    void key(uint32_t keysym, const QString &name, const QString &text = {}, uint32_t modifiers = 0, bool press = true)
    {
        GlobalKeyEvent e;
        e.press = press;
        e.keysym = keysym;
        e.keyName = name;
        e.text = text;
        // Carried by the event alone; currentModifiers keeps its earlier value.
        e.modifiers = modifiers;
        emit keyEvent(e);
    }

    bool available = true;
    bool running = false;
    QPoint pointer;
    uint32_t modifiers = 0;
    uint32_t buttons = 0;

private:
    void send(GlobalPointerEvent::Kind kind, int button, QPoint pixel, uint32_t held, uint32_t mods)
    {
        // The state is stored before the signal goes out, so a handler that asks for pointerPixel
        // gets the event's own position.
        pointer = pixel;
        buttons = held;
        modifiers = mods;
        GlobalPointerEvent e;
        e.kind = kind;
        e.button = button;
        e.pixel = pixel;
        e.buttons = held;
        e.modifiers = mods;
        emit pointerEvent(e);
    }
};
