#pragma once
#include "settings/SettingsColors.h"

#include <QString>
#include <QWidget>

#include <functional>

class ClipEditorModel;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

// The captions row of the clip editor: the cue count, the Tools menu (auto
// captions, SubRip import and export, narration audio, clear), the Burn in
// switch and the field that adds, updates or removes the caption under the
// playhead. Everything acts through the editor model.
class CaptionsPanel : public QWidget {
    Q_OBJECT
public:
    enum class FileRequest { importSRT, exportSRT, exportAudio };
    // Asks the user for a file and calls `chosen` with its path (never when
    // the user cancels). The default shows the desktop's file dialog.
    using FileChooser = std::function<void(FileRequest, const QString &proposedName, std::function<void(QString)> chosen)>;

    CaptionsPanel(ClipEditorModel &model, const SettingsColors &colors, QString startFolder, QWidget *parent = nullptr);

    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    void refresh();

    void importSRT();
    void exportSRT();
    void exportNarrationAudio();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseWithDialog(FileRequest request, const QString &proposedName, std::function<void(QString)> chosen);

    ClipEditorModel &m_model;
    QString m_startFolder;
    FileChooser m_chooser;
    QLabel *m_count = nullptr;
    QProgressBar *m_spinner = nullptr;
    QPushButton *m_cancel = nullptr;
    QToolButton *m_tools = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_auto = nullptr;
    QAction *m_import = nullptr;
    QAction *m_exportSRT = nullptr;
    QAction *m_exportAudio = nullptr;
    QAction *m_divider = nullptr;
    QAction *m_clear = nullptr;
    QCheckBox *m_burnIn = nullptr;
    QLabel *m_time = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_commit = nullptr;
};
