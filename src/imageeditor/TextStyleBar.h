#pragma once
#include "annotation/TextStyle.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;

// Font, size, B, I, U and a half turn for one text style. Each change hands
// back the whole style with that one field replaced.
class TextStyleBar : public QWidget {
    Q_OBJECT
public:
    explicit TextStyleBar(QWidget *parent = nullptr);

    static const QStringList &fontFamilies();
    static const QList<int> &fontSizes();

    void setStyle(const TextStyle &style);
    const TextStyle &style() const { return m_style; }

signals:
    void styleEdited(const TextStyle &style);

private:
    void edit(const std::function<void(TextStyle &)> &change);

    TextStyle m_style;
    QComboBox *m_family;
    QComboBox *m_size;
    QPushButton *m_bold;
    QPushButton *m_italic;
    QPushButton *m_underline;
    bool m_updating = false;
};
