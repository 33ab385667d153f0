#pragma once
#include "app/look/PageStyle.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// The grouped form the settings tabs are built from: titled sections of rows.
namespace settingsform {

inline QGroupBox *section(const QString &title = {})
{
    auto *box = new QGroupBox(title);
    if (!title.isEmpty()) box->setAccessibleName(title);
    return box;
}

inline QVBoxLayout *rows(QGroupBox *box)
{
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(8);
    return layout;
}

inline QHBoxLayout *labelled(const QString &text, QWidget *control)
{
    auto *row = new QHBoxLayout;
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setBuddy(control);
    row->addWidget(l);
    row->addStretch(1);
    row->addWidget(control);
    return row;
}

// Fills `tab` with a frameless scroll area and returns the column its
// sections go into, so a long tab scrolls instead of stretching the window.
inline QVBoxLayout *scrollingColumn(QWidget *tab)
{
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setSpacing(12);
    scroll->setWidget(form);
    outer->addWidget(scroll);
    return column;
}

// A wrapping caption-sized text.
inline QLabel *note(const QString &text, const QColor &color, double points = 11)
{
    auto *l = pagestyle::label(text, pagestyle::systemFont(points), color);
    l->setWordWrap(true);
    return l;
}

}  // namespace settingsform
