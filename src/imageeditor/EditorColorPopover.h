#pragma once
#include "annotation/AnnotationPrimitives.h"

#include <QFrame>
#include <functional>

class QColorDialog;
class QLineEdit;

// "Color": a well, a hex field, the eight swatches and a link to the shared
// colour dialog. Every choice reaches `onPick` opaque.
class EditorColorPopover : public QFrame {
    Q_OBJECT
public:
    EditorColorPopover(const RGBAColor &paint, std::function<void(const RGBAColor &)> onPick, QWidget *parent = nullptr);

    // The one colour dialog of the process, non-modal; its changes go to the
    // popover that opened it last.
    static QColorDialog *sharedColorDialog();
    void openColorDialog();
    void applyHexText();
    QLineEdit *hexField() const { return m_hex; }

private:
    void pick(const RGBAColor &color);

    RGBAColor m_paint;
    std::function<void(const RGBAColor &)> m_onPick;
    QLineEdit *m_hex;
};
