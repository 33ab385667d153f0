#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

class QWidget;

// A folder the user picked for saving captures, with its bookmark: the
// folder's absolute path, which is checked again (exists, writable) when the
// folder is used after a restart.
struct ChosenSaveFolder {
    QString path;
    std::optional<QByteArray> bookmark;
};

// Asks for one folder (new folders allowed) with `prompt` on the confirming
// button. None when the user cancels. Without `parent` it opens over the
// application's modal window, else its active one.
std::optional<ChosenSaveFolder> chooseSaveFolder(const QString &prompt, QWidget *parent = nullptr);
