#include "capture/SaveFolderChooser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

QString startingFolder(const QString &folder)
{
    QString at = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
    while (!at.isEmpty() && !QFileInfo(at).isDir()) {
        const QString up = QFileInfo(at).path();
        at = up == at ? QString() : up;
    }
    return at.isEmpty() || at == QStringLiteral("/") ? QDir::homePath() : at;
}

std::optional<ChosenSaveFolder> chooseSaveFolder(const QString &prompt, const QString &startIn, QWidget *parent)
{
    // The chooser belongs to the window that asked for it, usually a question
    // still on screen: without that window as its parent a desktop's own
    // chooser (a GTK platform theme's) is mapped with no transient parent,
    // and the question, kept above other windows, covers it.
    if (!parent) parent = QApplication::activeModalWidget();
    if (!parent) parent = QApplication::activeWindow();
    QFileDialog dialog(parent, QStringLiteral("Vellumark will save captures here."));
    dialog.setObjectName(QStringLiteral("chooseSaveFolderPanel"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.setDirectory(startingFolder(startIn));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    ChosenSaveFolder result;
    result.path = QDir::cleanPath(QDir(chosen.first()).absolutePath());
    result.bookmark = QFile::encodeName(result.path);
    return result;
}
