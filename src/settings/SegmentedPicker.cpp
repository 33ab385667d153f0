#include "settings/SegmentedPicker.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

SegmentedPicker::SegmentedPicker(const QStringList &titles, QWidget *parent) : QWidget(parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto *b = new QPushButton(titles[i]);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        // As wide as the title needs: the style's wide minimum for push
        // buttons would make a short option like "All" as wide as a long one.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(titles[i]) + 24);
        b->setMaximumWidth(b->minimumWidth() + 40);
        m_group->addButton(b, i);
        row->addWidget(b);
    }
    setCurrentIndex(titles.isEmpty() ? -1 : 0);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == m_current) return;
        m_current = id;
        emit currentIndexChanged(id);
    });
}

int SegmentedPicker::currentIndex() const { return m_current; }

int SegmentedPicker::count() const { return int(m_group->buttons().size()); }

QAbstractButton *SegmentedPicker::button(int index) const { return m_group->button(index); }

void SegmentedPicker::setCurrentIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        m_current = index;
        return;
    }
    // No option stands for the value: none is shown as chosen.
    m_group->setExclusive(false);
    for (QAbstractButton *b : m_group->buttons()) b->setChecked(false);
    m_group->setExclusive(true);
    m_current = -1;
}
