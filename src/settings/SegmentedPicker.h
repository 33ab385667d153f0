#pragma once
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of joined, mutually exclusive buttons: one of a few options is
// chosen. Each option is a focusable button of its own.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(const QStringList &titles, QWidget *parent = nullptr);

    int currentIndex() const;
    // Changes the choice without emitting `currentIndexChanged`; an index
    // outside the options shows none as chosen.
    void setCurrentIndex(int index);
    int count() const;
    QAbstractButton *button(int index) const;

signals:
    // The user chose another option.
    void currentIndexChanged(int index);

private:
    QButtonGroup *m_group;
    int m_current = -1;
};
