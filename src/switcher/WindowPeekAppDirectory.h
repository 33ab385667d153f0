#pragma once
#include "platform/DesktopApplications.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// The installed applications the switcher names windows after: a window's
// class is matched against each .desktop entry's StartupWMClass, else its
// file id (or the id's last reverse-domain part), without case.
struct WindowPeekApp {
    QString bundleID;  // the .desktop file id without ".desktop"
    QString name;
    QString icon;      // the entry's Icon=: a theme name or an absolute path
};

class WindowPeekAppDirectory {
public:
    explicit WindowPeekAppDirectory(const std::vector<DesktopApplication> &apps);
    // The installed entries, read once per process on first use (file work:
    // never from the GUI thread).
    static const WindowPeekAppDirectory &installed();

    std::optional<WindowPeekApp> forWindowClass(const QString &windowClass) const;
    std::optional<WindowPeekApp> forBundleID(const QString &bundleID) const;

private:
    std::vector<WindowPeekApp> m_apps;
    std::vector<QString> m_wmClasses;
    QHash<QString, size_t> m_byBundle;
};

// The picture of an icon named by a .desktop entry: an absolute path, else
// the theme folders (hicolor and the pixmaps folder) at the size nearest
// `size`. A null image when none is found or readable. Reads files.
QImage loadDesktopIcon(const QString &icon, int size);
