#pragma once
#include "hotkeys/HotkeyRegistry.h"
#include "hotkeys/HotkeyUnavailability.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

class SystemHotkeyCenter;

// Turns the user's bindings into live system-wide shortcuts through the
// shared centre, reports the bindings that couldn't be registered, calls
// back with the action of a pressed combination, registers everything again
// when the keyboard layout changes, and releases all its grabs when
// stopped. GUI thread only.
class GlobalHotkeyMonitor : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotkeyMonitor(SystemHotkeyCenter &center, QObject *parent = nullptr);
    // Releases the registrations still held.
    ~GlobalHotkeyMonitor() override;

    HotkeyRegistry registry;
    std::function<void(HotkeyAction)> onAction;
    std::function<void(const QSet<QString> &)> onRegistrationChange;

    // Running, one registration pass, and layout changes observed (a second
    // start adds no second observer).
    void start();
    // Not running, every registration released, layout changes ignored; the
    // last pass's unavailable ids stay as they were.
    void stop();
    // Releases all registrations and registers every assigned binding again
    // with new identifiers.
    void registerAll();
    // Asks again whether the desktop keeps the Super key (a window manager
    // may take it or let it go at any time); reports a change as a pass does.
    void recheckSuperKey();

    bool isRunning() const { return m_running; }
    bool isMonitoringGlobally() const { return m_monitoringGlobally; }
    const QSet<QString> &unavailableBindingIDs() const { return m_unavailable; }
    // Why each of them is unavailable. A binding with Super while the desktop
    // keeps that key is registered, and listed here too: it can't be pressed.
    const QHash<QString, HotkeyUnavailability> &unavailability() const { return m_why; }
    const QList<uint32_t> &registeredIDs() const { return m_registeredIDs; }

private:
    void releaseAll();
    void publish(QHash<QString, HotkeyUnavailability> why);

    SystemHotkeyCenter &m_center;
    QList<uint32_t> m_registeredIDs;
    QMetaObject::Connection m_layoutObserver;
    bool m_running = false;
    bool m_monitoringGlobally = false;
    QSet<QString> m_unavailable;
    QHash<QString, HotkeyUnavailability> m_why;
    // Bindings registered with Super in the last pass.
    QSet<QString> m_withSuper;
};
