#pragma once
#include <QString>
#include <optional>

// The window the Windows page will act on; never stored.
struct SnapTarget {
    QString appName;
    std::optional<QString> windowTitle;

    // "App — Title", or the application's name alone when the title is
    // missing, blank or the same as the name.
    QString displayName() const;
    bool operator==(const SnapTarget &) const = default;
};
