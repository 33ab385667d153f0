#pragma once
#include "annotation/TextStyle.h"

#include <QDialog>

class QLineEdit;
class TextStyleBar;

// "Add text" / "Edit text": the words and their style. Closed only by
// Cancel or Place; Enter places.
class EditorTextSheet : public QDialog {
    Q_OBJECT
public:
    EditorTextSheet(bool editing, const QString &draft, const TextStyle &style, QWidget *parent = nullptr);

    QString draft() const;
    TextStyle style() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_field;
    TextStyleBar *m_styleBar;
};
