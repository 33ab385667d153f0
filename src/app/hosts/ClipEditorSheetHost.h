#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class AppState;
#include "clipeditor/ClipEditorModel.h"
#include <QDialog>
class QWidget;

// Shows the clip editor as a sheet of the main window while the coordinator
// holds a clip session, and ends the session when the editor closes. The
// sidecars are read off the GUI thread first; the sheet comes up with them.
class ClipEditorSheetHost : public QObject {
    Q_OBJECT
public:
    ClipEditorSheetHost(AppState &state, QWidget *window, QObject *parent = nullptr);
    ~ClipEditorSheetHost() override;

    QDialog *sheet() const { return m_sheet; }
    ClipEditorModel *model() const { return m_model; }

private:
    void sync();
    void open(const QString &path, int frameRate, double duration);
    void present(const ClipEditorSession &session);
    void close();
    void setExpanded(bool expanded);

    AppState &m_state;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_sheet;
    QPointer<ClipEditorModel> m_model;
    // The source whose sidecars are being read, and a count that tells a
    // reading for a session since replaced or ended from the current one.
    std::optional<QString> m_reading;
    quint64 m_readGeneration = 0;
};
