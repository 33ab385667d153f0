#pragma once
#include "app/look/ThemePalette.h"
#include "settings/SettingsColors.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QCoreApplication>
#include <QPalette>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

// Small helpers the pages share for fonts, colours and identifiers.
namespace pagestyle {

// objectName and accessible name carry the identifier tests and assistive
// tools find a control by.
inline void identify(QWidget *widget, const QString &identifier)
{
    widget->setObjectName(identifier);
    widget->setAccessibleName(identifier);
}

inline QFont systemFont(double points, QFont::Weight weight = QFont::Normal, bool monospaced = false)
{
    QFont font = monospaced ? QFont(QStringLiteral("DejaVu Sans Mono")) : QFont();
    if (monospaced) font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

inline void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

inline void setBackground(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Base, color);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// Every label shows its text literally: notices and errors can carry file
// names and other outside text.
inline QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    setTextColor(l, color);
    return l;
}

inline QFrame *divider(const QColor &color, QWidget *parent = nullptr)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    setBackground(line, color);
    return line;
}

// The theme's colours for the shared settings views (help sheets, the gate).
inline SettingsColors settingsColors()
{
    SettingsColors c;
    c.canvas = ThemePalette::canvas();
    c.surface = ThemePalette::surface();
    c.surfaceAlt = ThemePalette::surfaceAlt();
    c.ink = ThemePalette::ink();
    c.inkMuted = ThemePalette::inkMuted();
    c.accent = ThemePalette::accent();
    c.hairline = ThemePalette::hairline();
    return c;
}

// A text that scaleTexts leaves alone, with what lies inside it: one of a
// fixed size, or one whose page sets it from its role.
inline constexpr const char *kOwnTextSize = "vellumarkOwnTextSize";
inline void keepOwnTextSize(QWidget *widget) { widget->setProperty(kOwnTextSize, true); }

// Settings → Text size for a part of a page: every text below `root` shows
// the size it was made with times `scale`, but those kept to their own
// size. The made size is kept on the widget the first time it is seen, so
// scaling again never compounds.
inline void scaleTexts(QWidget *root, double scale)
{
    static const char *const kBasePoints = "vellumarkBasePoints";
    const auto ownSize = [root](QWidget *w) {
        for (; w && w != root; w = w->parentWidget())
            if (w->property(kOwnTextSize).toBool()) return true;
        return false;
    };
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isWindow() || ownSize(w)) continue;
        QVariant base = w->property(kBasePoints);
        if (!base.isValid()) {
            base = w->font().pointSizeF();
            w->setProperty(kBasePoints, base);
        }
        if (base.toDouble() <= 0) continue;
        QFont font = w->font();
        font.setPointSizeF(base.toDouble() * scale);
        w->setFont(font);
    }
}

// A message just shown below what the user is working on is scrolled into
// view once the page has made room for it: the page lays itself out anew,
// then the scroll area takes its new height. Otherwise it may sit below the
// window's edge, unseen.
inline void revealWhenLaidOut(QWidget *shown)
{
    QTimer::singleShot(0, shown, [shown] {
        for (int pass = 0; pass < 2; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget *w = shown->parentWidget(); w; w = w->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                scroll->ensureWidgetVisible(shown, 0, 24);
                return;
            }
    });
}

}  // namespace pagestyle
