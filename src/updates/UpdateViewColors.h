#pragma once
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

namespace updates {

// The application's palette as the update views need it; the application
// hands in its own colours.
struct UpdateViewColors {
    QColor canvas{0xF7, 0xF6, 0xF2};
    QColor surface{0xFF, 0xFF, 0xFF};
    QColor hairline{0xE2, 0xE0, 0xDA};
    QColor ink{0x1D, 0x1D, 0x1F};
    QColor inkMuted{0x6E, 0x6E, 0x73};
    QColor accent{0x2F, 0x6F, 0xED};
};

// A label of plain text (never markup: release notes and feed texts come
// from outside) in the given size, weight and colour.
inline QLabel *plainTextLabel(const QString &text, int points, QFont::Weight weight, const QColor &color,
                              bool wrap = false)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace updates
