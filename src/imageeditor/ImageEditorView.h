#pragma once
#include "imageeditor/CanvasInteraction.h"
#include "imageeditor/ImageEditorController.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>

class EditorOptionsBar;
class ImageEditorCanvas;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;

class QPushButton;
class QToolButton;

// The image editor: toolbar with the tool palette, colours and actions row,
// the options bar, the canvas and the status line.
class ImageEditorView : public QWidget {
    Q_OBJECT
public:
    ImageEditorView(ImageEditorSession session, ImageEditorHost *host, QWidget *parent = nullptr);

    ImageEditorController &controller() { return *m_controller; }
    CanvasInteraction &interaction() { return *m_interaction; }
    ImageEditorCanvas *canvas() const { return m_canvas; }
    bool isExpanded() const { return m_expanded; }

    // Done: closes at once when nothing changed since opening or saving,
    // otherwise asks first; while a save is being written, decides once it
    // has ended.
    void requestDone();
    // The question Done asks while it is shown.
    QMessageBox *unsavedQuestion() const { return m_unsavedQuestion; }

signals:
    void expandedChanged(bool expanded);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildToolPalette();
    QWidget *buildActionsRow();
    // The actions on one line, or on two where the editor is narrower than
    // the one line (a small monitor at 200 %): never a button cut short.
    void arrangeActions(bool twoLines);
    int oneLineActionsWidth() const;
    void refresh();
    void showTextSheet();
    void showColorPopover();
    void showHelp();

    ImageEditorController *m_controller;
    CanvasInteraction *m_interaction;
    ImageEditorCanvas *m_canvas = nullptr;
    QBoxLayout *m_toolbarLayout = nullptr;
    QScrollArea *m_paletteScroll = nullptr;
    QWidget *m_toolbarDivider = nullptr;
    QWidget *m_actionsRow = nullptr;
    QHBoxLayout *m_actionsTop = nullptr;
    QHBoxLayout *m_actionsBottom = nullptr;
    QList<QWidget *> m_actions;
    std::optional<bool> m_actionsTwoLines;
    EditorOptionsBar *m_optionsBar = nullptr;
    QLabel *m_status = nullptr;
    QList<QPair<AnnotationTool, QToolButton *>> m_toolButtons;
    QList<QPair<AnnotationColor, QPushButton *>> m_chips;
    QPushButton *m_colorWell = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_redo = nullptr;
    QPushButton *m_expand = nullptr;
    bool m_expanded = false;
    QPointer<QMessageBox> m_unsavedQuestion;
};
