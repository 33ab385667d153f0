#pragma once
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// A window the user can pick for a capture: its id, "App — Title" and its
// frame in global points. Never one of this program's own windows.
struct ChoosableWindow {
    uint32_t id = 0;
    QString name;
    QRectF bounds;
    bool preselected = false;  // had focus before the chooser opened: offered first
    bool operator==(const ChoosableWindow &) const = default;
};

// Lists the capturable windows and asks the user to pick one.
class WindowChoosing {
public:
    virtual ~WindowChoosing() = default;
    // Blocking; called off the GUI thread.
    virtual std::vector<ChoosableWindow> listWindows() = 0;
    // Modal; the completion runs only when the user confirms.
    virtual void present(const QString &title, const QString &message, const QString &confirmTitle,
                         const std::vector<ChoosableWindow> &windows,
                         std::function<void(const ChoosableWindow &)> completion) = 0;
};
