#pragma once
#include "imageeditor/ImageEditorSession.h"

#include <QDialog>
#include <QSize>

class ImageEditorHost;
class ImageEditorView;

// The image editor's sheet: a window-modal dialog over the main window,
// sized from the screen's available area when it opens, compact or expanded.
class ImageEditorSheetHost : public QDialog {
    Q_OBJECT
public:
    struct Frame {
        QSize minimum, ideal, maximum;
    };
    // The frame for a visible screen area (1280 × 800 when there is none).
    static Frame frameFor(const QSize &visible, bool expanded);

    ImageEditorSheetHost(ImageEditorSession session, ImageEditorHost *host, QWidget *parent = nullptr);

    ImageEditorView *view() const { return m_view; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyFrame();

    ImageEditorView *m_view;
    QSize m_visible;
};
