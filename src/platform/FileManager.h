#pragma once
#include <QString>
#include <functional>

// Shows files in the desktop's file manager.
namespace filemanager {

// Told, on the GUI thread, whether a file manager took the request.
using Answered = std::function<void(bool shown)>;

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems)
// to show the file selected; when no file manager answers, opens the folder
// that holds it instead. Never blocks: the answer arrives later.
void reveal(const QString &path, Answered answered = {});
// Opens the folder with the desktop's opener (xdg-open). Never blocks.
void openFolder(const QString &folder, Answered answered = {});

// What the user is told when nothing showed the file or the folder: where
// to find it themselves.
QString fileNotShownText(const QString &path);
QString folderNotOpenedText(const QString &folder);

}  // namespace filemanager
