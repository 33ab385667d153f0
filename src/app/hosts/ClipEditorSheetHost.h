#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

class AppState;
#include "clipeditor/ClipEditorModel.h"
#include <QDialog>
class QWidget;

// Shows the clip editor as a sheet of the main window while the coordinator
// holds a clip session, and ends the session when the editor closes.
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
    void close();
    void setExpanded(bool expanded);

    AppState &m_state;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_sheet;
    QPointer<ClipEditorModel> m_model;
};
