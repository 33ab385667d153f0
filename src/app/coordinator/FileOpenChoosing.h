#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// What a modal open dialog is asked to show.
struct OpenPanelRequest {
    QString message;
    QString prompt;            // the confirming button
    QStringList contentTypes;  // MIME types; "image/*" and "video/*" stand for every type of the family
    QString nameFilter;        // the same types as file-name patterns
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    QString directory;  // where the panel starts (or the nearest folder above it that exists)
};

// A modal open dialog for one file: the chosen path, none on cancel.
class FileOpenChoosing {
public:
    virtual ~FileOpenChoosing() = default;
    virtual std::optional<QString> chooseFile(const OpenPanelRequest &request) = 0;
};
