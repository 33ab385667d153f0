#pragma once
#include <QString>

// Shows files in the desktop's file manager.
namespace filemanager {

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems)
// to show the file selected; when no file manager answers, opens the folder
// that holds it instead. Never blocks: the answer arrives later.
void reveal(const QString &path);

}  // namespace filemanager
