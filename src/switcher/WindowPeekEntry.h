#pragma once
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

// One window of another application as the switcher lists it. On this
// desktop the "bundle" of an application is the id of the .desktop entry its
// windows' class matches (e.g. "org.example.Viewer"); none when no entry
// matches. `bounds` are global points, origin bottom-left, y up.
struct WindowPeekEntry {
    QString id;               // "<ownerPID>-<windowID>", the identity in lists and marks
    uint32_t windowID = 0;    // the X11 client window
    int32_t ownerPID = 0;
    QString ownerName;
    std::optional<QString> bundleID;
    QString title;
    QRectF bounds;
    bool isMinimized = false;
    bool isOnActiveSpace = true;
    int screenIndex = 0;

    // The title without white space at either end; the owner's name when
    // that leaves nothing.
    QString displayTitle() const;

    static QString makeID(int32_t ownerPID, uint32_t windowID);

    bool operator==(const WindowPeekEntry &) const = default;
};
