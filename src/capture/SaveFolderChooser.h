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
// button, starting in `startIn` (see startingFolder). None when the user
// cancels. Without `parent` it opens over the application's modal window,
// else its active one.
std::optional<ChosenSaveFolder> chooseSaveFolder(const QString &prompt, const QString &startIn = {},
                                                 QWidget *parent = nullptr);

// Where a chooser starts for `folder`: the folder itself, else the nearest
// folder above it that exists, else the home folder; never the working
// directory the program was started in, which a chooser would otherwise
// show (and Enter adopt).
QString startingFolder(const QString &folder);
