#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "clipeditor/ClipEditorModel.h"
#include <QDialog>
class PublishedState;
class QWidget;
struct HistoryItem;

// Shows the clip editor as a sheet of the main window while the coordinator
// holds a clip session, and ends the session when the editor closes. The
// sidecars are read off the GUI thread first; the sheet comes up with them.
// A copy saved with "Save As" joins the history through `addToHistory`.
class ClipEditorSheetHost : public QObject {
    Q_OBJECT
public:
    ClipEditorSheetHost(PublishedState &state, std::function<void(const HistoryItem &)> addToHistory, QWidget *window,
                        QObject *parent = nullptr);
    ~ClipEditorSheetHost() override;

    QDialog *sheet() const { return m_sheet; }
    ClipEditorModel *model() const { return m_model; }

private:
    void sync();
    void open(const QString &path, int frameRate, double duration);
    void present(const ClipEditorSession &session);
    void close();
    void setExpanded(bool expanded);

    PublishedState &m_state;
    std::function<void(const HistoryItem &)> m_addToHistory;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_sheet;
    QPointer<ClipEditorModel> m_model;
    // The source whose sidecars are being read, and a count that tells a
    // reading for a session since replaced or ended from the current one.
    std::optional<QString> m_reading;
    quint64 m_readGeneration = 0;
};
