#pragma once
#include "app/coordinator/FileOpenChoosing.h"

// The desktop's open dialog (Qt's own, so that the message and the button
// read as asked), modal over the active window.
class FileOpenDialog : public FileOpenChoosing {
public:
    std::optional<QString> chooseFile(const OpenPanelRequest &request) override;
};
