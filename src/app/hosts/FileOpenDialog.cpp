/*
 * Turns the request into a file dialog, blocks until it is answered, and reduces the answer to one
 * cleaned absolute path. Cancelling, an empty selection and a selection of the wrong kind give
 * nullopt.
 */
#include "app/hosts/FileOpenDialog.h"

#include "capture/SaveFolderChooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

std::optional<QString> FileOpenDialog::chooseFile(const OpenPanelRequest &request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.message);
    dialog.setObjectName(QStringLiteral("openMediaPanel"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Directory mode wins over multiple selection when both are asked for. Even with several files
    // selected, only the first is returned.
    dialog.setFileMode(request.canChooseDirectories ? QFileDialog::Directory
                       : request.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
    if (!request.nameFilter.isEmpty()) dialog.setNameFilter(request.nameFilter);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setDirectory(startingFolder(request.directory));
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    const QFileInfo info(chosen.first());
    // A request for folders alone turns down a path that is not an existing folder.
    if (!request.canChooseFiles && !info.isDir()) return std::nullopt;
    // The clean-up works on the text alone: "/a/b/../c.png" becomes "/a/c.png", and symbolic links
    // are not resolved.
    return QDir::cleanPath(info.absoluteFilePath());
}
