#pragma once
#include <QString>
#include <functional>
#include <vector>

class QMenu;

// Menu content that opens a capture in its default application or in one the
// user picks. The owner supplies the applications (their .desktop files) and
// the two actions; this only builds the entries.
struct OpenWithMenuContent {
    QString fileURL;
    std::vector<QString> applications;  // .desktop files, in the order shown
    std::function<void()> openDefault;
    std::function<void(const QString &application)> openWith;

    // "Open", then, only with applications, the "Open With" submenu with one
    // entry per application (told apart by its path, titled by its name).
    void addTo(QMenu *menu) const;

    // The content for a file with the desktop's applications for its type,
    // "Open" bound to the desktop's opener and "Open With" to launching.
    static OpenWithMenuContent forFile(const QString &fileURL);
    // The name an application is shown with: its Name, else its file name.
    static QString displayName(const QString &application);
};
