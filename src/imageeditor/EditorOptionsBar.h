#pragma once
#include <QWidget>

class CanvasInteraction;
class ImageEditorController;
class QComboBox;
class QLabel;
class QPushButton;
class TextStyleBar;

// The row under the toolbar with the current tool's settings: the crop and
// rotate panel, the region shape, the counter style and the text style bar.
// Hidden when the tool has none.
class EditorOptionsBar : public QWidget {
    Q_OBJECT
public:
    EditorOptionsBar(ImageEditorController &editor, CanvasInteraction &interaction, QWidget *parent = nullptr);

    void refresh();
    // "W × H px" of a rectangle, each side to the nearest whole number.
    static QString sizeText(double width, double height);

private:
    ImageEditorController &m_editor;
    CanvasInteraction &m_interaction;
    QWidget *m_cropPanel;
    QComboBox *m_aspect;
    QLabel *m_cropSize;
    QPushButton *m_clearCrop;
    QPushButton *m_applyCrop;
    QComboBox *m_shape;
    QComboBox *m_counterStyle;
    TextStyleBar *m_textBar;
    bool m_updating = false;
};
