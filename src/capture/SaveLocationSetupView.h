#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The first-run question where captures should be saved: the default folder
// and two answers. The sheet keeps no state; the coordinator acts on the
// answers and closes it (dismiss()) once one of them succeeded. Enter,
// Escape, Ctrl+W and the window's close button take the default folder. The sheet is
// as tall as its wrapped texts need at any font size.
class SaveLocationSetupView : public QDialog {
    Q_OBJECT
public:
    // `defaultFolder` is the default captures folder, `homePath` the user's
    // home (the folder is shown relative to it).
    SaveLocationSetupView(const QString &defaultFolder, const QString &homePath, QWidget *parent = nullptr);

    // Closes the sheet after an answer succeeded.
    void dismiss();
    // A word about shortcuts that can't work on this desktop, shown above
    // the answers; none when empty.
    void setShortcutNotice(const QString &text);

signals:
    void useDefaultFolderRequested();  // "Use This Folder"
    void chooseFolderRequested();      // "Choose Folder…"

public slots:
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitHeightToTexts();

    QLabel *m_path = nullptr;
    QLabel *m_shortcutNotice = nullptr;
};
