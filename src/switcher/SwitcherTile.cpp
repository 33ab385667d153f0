/*
 * Paints one window as a grid tile, with a preview area above a two-line caption, and supplies the
 * colours, buttons, mark badge and preview heights in windowpeekitem that list rows draw on too.
 * setState is the single way in: it stores the state, fixes the tile's size, places the preview,
 * buttons and badge, and asks for a repaint. The tile's paintEvent draws the frame and caption
 * while the nested Preview draws the picture area, both from the stored state. The caption boxes
 * are derived from the preview's geometry, so they hold once setState has run. Button clicks and
 * mouse presses go to the controller together with the stored entry.
 */
#include "switcher/SwitcherTile.h"

#include "switcher/SwitcherController.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace {

// The margin on all four sides between the tile's edge and its content; sizeFor adds it twice per
// axis, and the selection frame is drawn in it.
constexpr int kPad = 6;

QFont itemFont(double pt, QFont::Weight weight)
{
    QFont f;
    f.setPointSizeF(pt);
    f.setWeight(weight);
    return f;
}

// Leaves its font and pen set on the painter, unlike the picture and icon helpers below, which
// restore what they change.
void drawElided(QPainter &p, const QRect &box, const QString &text, const QFont &f, const QColor &color)
{
    p.setFont(f);
    p.setPen(color);
    // One line, the title from outside shown as plain text.
    QString line = text;
    line.replace(u'\n', u' ');
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(line, Qt::ElideRight, box.width()));
}

// The picture scaled to fill the box, aspect kept, clipped to it.
void drawFilled(QPainter &p, const QRectF &box, const QImage &picture)
{
    if (picture.isNull() || box.isEmpty()) return;
    // Expanding takes the larger of the two scale factors: a 400x300 picture in a 200x114 box
    // becomes 200x150, and centring it leaves 18 px to cut at the top and at the bottom.
    const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    p.save();
    // Intersecting keeps the rounded clip the preview has already set; replacing it would let the
    // picture into the corners.
    p.setClipRect(box, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
    p.restore();
}

// The side bounds the longer edge and the aspect is kept, so a 48x24 icon with side 22 is drawn
// 22x11. Small icons are enlarged as well. A null icon draws nothing.
void drawCentredIcon(QPainter &p, const QRectF &box, const QImage &icon, double side, double opacity = 1.0)
{
    if (icon.isNull()) return;
    const QSizeF fitted = QSizeF(icon.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatio);
    p.save();
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), icon);
    p.restore();
}

// A generic window glyph where an application has no icon.
void drawWindowGlyph(QPainter &p, const QRectF &box, double side)
{
    const QRectF r(box.center() - QPointF(side / 2, side * 0.4), QSizeF(side, side * 0.8));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(windowpeekitem::secondaryText(), std::max(1.5, side / 14)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, side / 8, side / 8);
    p.drawLine(QPointF(r.left(), r.top() + side / 5), QPointF(r.right(), r.top() + side / 5));
    p.restore();
}

}  // namespace

QString WindowPeekItemState::accessibleValue() const
{
    // Arranging comes first: while windows are being marked, the mark is what gets announced,
    // whatever the state of the picture.
    if (arranging) return marked ? QStringLiteral("marked %1").arg(markNumber) : QStringLiteral("unmarked");
    return picture.isNull() ? QStringLiteral("loading preview") : QStringLiteral("window preview");
}

namespace windowpeekitem {

QColor accent() { return QColor(10, 132, 255); }
// Multiplying before dividing matters in whole numbers: 5 percent gives 1275 / 100 = 12, while 5 /
// 100 first would give 0. The range is 0 to 100.
QColor primary(int alphaPercent) { return QColor(0, 0, 0, alphaPercent * 255 / 100); }
QColor secondaryText() { return QColor(0, 0, 0, 140); }

namespace {

// Drawn by hand: a style sheet of its own per button costs a style object
// and a parse each, which two buttons per tile made the largest part of
// building a panel.
class WindowButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Replaces the style's own drawing completely, so a pressed button shows just by its darker
    // fill. The radius of 10 turns the 20x20 button into a circle.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, isDown() ? 140 : 85));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        p.setFont(itemFont(10, QFont::DemiBold));
        p.setPen(QColor(255, 255, 255, 230));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

// The parent owns the button. Tiles and rows make theirs once and rename it in setState, so the id
// given here need not be the final one.
QToolButton *makeWindowButton(QWidget *parent, bool close, const QString &entryID)
{
    auto *button = new WindowButton(parent);
    button->setAutoRaise(true);
    button->setObjectName((close ? QStringLiteral("windowPeekClose-") : QStringLiteral("windowPeekMin-")) + entryID);
    button->setAccessibleName(close ? QStringLiteral("Close window") : QStringLiteral("Minimize window"));
    button->setText(close ? QStringLiteral("✕") : QStringLiteral("–"));
    button->setFixedSize(20, 20);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

// Comes without text or position: the caller sets the number, calls adjustSize and then moves it,
// and must also make it visible, since a child added to a widget already on screen starts hidden.
QLabel *makeMarkBadge(QWidget *parent, const QString &entryID)
{
    auto *mark = new QLabel(parent);
    mark->setObjectName(QStringLiteral("windowPeekMark-") + entryID);
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgb(10,132,255); border-radius: 9px;"
                                       " padding: 1px 7px; font: bold 11pt; }"));
    return mark;
}

// Takes the caption's share off the tile height, but keeps a minimum per style. For thumbnails a
// height of 150 gives 114, while 80 would give 44 and is raised to 64. Because of that minimum the
// preview and caption together can exceed the given height, which sizeFor makes up for.
double previewHeight(WindowPeekStyle style, double tileHeight)
{
    switch (style) {
    case WindowPeekStyle::thumbnails: return std::max(tileHeight - 36, 64.0);
    case WindowPeekStyle::appIcons: return std::max(tileHeight - 28, 48.0);
    case WindowPeekStyle::titles: return std::max(tileHeight - 8, 28.0);
    }
    // Reached just for a value outside the enumeration. With no default case, compilers can warn
    // when a new style is not handled above.
    return 64;
}

}  // namespace windowpeekitem

// The preview area of a tile: picture, placeholder or icon panel.
class WindowPeekTile::Preview : public QWidget {
public:
    explicit Preview(WindowPeekTile *tile) : QWidget(tile), m_tile(tile) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A reference to the tile's live state, so a repaint after setState shows the new entry
        // with nothing passed along.
        const WindowPeekItemState &s = m_tile->m_state;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        QPainterPath clip;
        clip.addRoundedRect(box, 10, 10);
        QLinearGradient shade(box.topLeft(), box.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, 89));
        shade.setColorAt(1, QColor(0, 0, 0, 46));
        p.fillPath(clip, shade);
        p.setClipPath(clip);
        // The titles style matches neither branch: its preview is the shade above and the border
        // below.
        if (s.style == WindowPeekStyle::thumbnails) {
            if (s.usablePicture) {
                drawFilled(p, box, s.picture);
            } else {
                p.fillRect(box, windowpeekitem::primary(6));
                const QFont f = itemFont(11, QFont::Medium);
                const double textHeight = QFontMetrics(f).height();
                // The icon, an 8 px gap and the text are centred as one block. With 14 px text the
                // block is 58 high; in a box of 114 it starts at 28 and the text at 72. Without an
                // icon the block is the text alone.
                const double block = s.icon.isNull() ? textHeight : 36 + 8 + textHeight;
                const double top = box.center().y() - block / 2;
                if (!s.icon.isNull())
                    drawCentredIcon(p, QRectF(box.left(), top, box.width(), 36), s.icon, 36, 0.85);
                p.setFont(f);
                p.setPen(windowpeekitem::secondaryText());
                p.drawText(QRectF(box.left(), top + block - textHeight, box.width(), textHeight), Qt::AlignCenter,
                           QStringLiteral("No preview"));
            }
            // The application's badge over the picture.
            if (!s.icon.isNull()) {
                const QRectF badge(box.center() - QPointF(11, 11), QSizeF(22, 22));
                p.setClipping(false);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 40));
                // A soft shadow: a circle 1 px larger than the badge all round and shifted 1 px
                // down.
                p.drawEllipse(badge.translated(0, 1).adjusted(-1, -1, 1, 1));
                drawCentredIcon(p, badge, s.icon, 22);
                p.setClipPath(clip);
            }
        } else if (s.style == WindowPeekStyle::appIcons) {
            QColor panel = palette().color(QPalette::Button);
            panel.setAlphaF(0.55);
            p.fillRect(box, panel);
            if (!s.icon.isNull()) drawCentredIcon(p, box, s.icon, 56);
            else drawWindowGlyph(p, box, 28);
        }
        // The border is drawn unclipped, so that its antialiased corners are not trimmed a second
        // time by the rounded clip.
        p.setClipping(false);
        const double width = s.marked ? 2.5 : 1.0;
        // A mark outranks the selection here; a selected tile without a mark just gets a stronger
        // white line.
        const QColor stroke = s.marked ? windowpeekitem::accent()
                                       : QColor(255, 255, 255, s.selected ? 89 : 20);
        p.setPen(QPen(stroke, width));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the path is moved in by half the pen's width: 1.25 px for a
        // marked tile. On the bare edge the outer half would fall outside the widget and be lost.
        p.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
    }

private:
    WindowPeekTile *m_tile;
};

WindowPeekTile::WindowPeekTile(WindowPeekController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_preview = new Preview(this);
    m_close = windowpeekitem::makeWindowButton(this, true, QString());
    m_minimize = windowpeekitem::makeWindowButton(this, false, QString());
    // Both handlers read m_state at the click, so they act on the entry last given to setState and
    // need no reconnecting.
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_controller->performAction(WindowPeekEntryAction::close, m_state.entry);
    });
    connect(m_minimize, &QToolButton::clicked, this, [this] {
        m_controller->performAction(WindowPeekEntryAction::minimize, m_state.entry);
    });
}

namespace {

QFont titleFont() { return itemFont(11, QFont::DemiBold); }
QFont ownerFont() { return itemFont(10, QFont::Normal); }
// The caption's two lines: the title, 1 pt, the application.
int captionHeight() { return QFontMetrics(titleFont()).height() + 1 + QFontMetrics(ownerFont()).height(); }

}  // namespace

QSize WindowPeekTile::sizeFor(const QSizeF &tileSize, WindowPeekStyle style)
{
    // The layout allows the caption a fixed height; where this desktop's
    // fonts need more, the tile grows rather than cutting the text.
    const int preview = qRound(windowpeekitem::previewHeight(style, tileSize.height()));
    // For a 200x150 thumbnails tile the preview is 114. A 28 px caption needs 148 in all, so 150
    // stands and the result is 212x162; a 40 px caption needs 160 and gives 212x172.
    const int height = std::max(qRound(tileSize.height()), preview + 6 + captionHeight());
    return QSize(qRound(tileSize.width()) + 2 * kPad, height + 2 * kPad);
}

QRect WindowPeekTile::titleRect() const
{
    // bottom() is the last row inside the preview, hence the + 1, and 6 is the gap that sizeFor
    // counts. A preview 114 high at y 6 ends at 119, so the title starts at 126.
    const int top = m_preview->geometry().bottom() + 1 + 6;
    // The right edge stays level with the preview's, so a caption icon takes its 20 px from the
    // text's width.
    return QRect(captionLeft(), top, kPad + m_preview->width() - captionLeft(), QFontMetrics(titleFont()).height());
}

QRect WindowPeekTile::ownerRect() const
{
    const QRect title = titleRect();
    // The first 1 steps past the title's last row; the second is the line gap, which must agree
    // with the one in captionHeight.
    return QRect(title.left(), title.bottom() + 1 + 1, title.width(), QFontMetrics(ownerFont()).height());
}

int WindowPeekTile::captionLeft() const
{
    // The icon leads the caption, except in the thumbnails style (its badge
    // is on the picture).
    return m_state.style != WindowPeekStyle::thumbnails && !m_state.icon.isNull() ? kPad + 14 + 6 : kPad;
}

void WindowPeekTile::setState(const WindowPeekItemState &state)
{
    // Stored before anything else, because the caption geometry, both paint handlers and the
    // button clicks work from m_state. The same tile can be given a new state any number of times.
    m_state = state;
    const QString &id = state.entry.id;
    setObjectName(QStringLiteral("windowPeekTile-") + id);
    m_preview->setObjectName(QStringLiteral("windowPeekPreview-") + id);
    m_close->setObjectName(QStringLiteral("windowPeekClose-") + id);
    m_minimize->setObjectName(QStringLiteral("windowPeekMin-") + id);
    if (m_mark) m_mark->setObjectName(QStringLiteral("windowPeekMark-") + id);
    setAccessibleName(state.entry.ownerName + QStringLiteral(", ") + state.entry.displayTitle());
    setAccessibleDescription(state.accessibleValue());
    setProperty("selected", state.selected);

    setFixedSize(sizeFor(state.tileSize, state.style));
    const int width = qRound(state.tileSize.width());
    // Worked out exactly as in sizeFor, so that the caption below the preview fits into the size
    // just fixed.
    const int h = qRound(windowpeekitem::previewHeight(state.style, state.tileSize.height()));
    m_preview->setGeometry(kPad, kPad, width, h);
    m_preview->setObjectName(QStringLiteral("windowPeekPreview-") + id);
    const bool controls = !state.arranging && state.windowControls;
    m_close->setVisible(controls);
    m_minimize->setVisible(controls);
    if (controls) {
        // Placed from the right: at a width of 200 minimize goes to x 180, and close, which is
        // measured from it, to 156. The order of the two moves therefore matters.
        m_minimize->move(kPad + width - 6 - m_minimize->width(), kPad + 6);
        m_close->move(m_minimize->x() - 4 - m_close->width(), kPad + 6);
    }
    // Marks show only while arranging: made the first time one is needed.
    if (state.arranging && state.marked && !m_mark) m_mark = windowpeekitem::makeMarkBadge(this, id);
    if (m_mark) m_mark->setVisible(state.arranging && state.marked);
    if (state.arranging && state.marked) {
        m_mark->setText(QString::number(state.markNumber));
        m_mark->adjustSize();
        // Takes the corner where minimize sits otherwise. The two cannot collide, as the buttons
        // are hidden while arranging and the badge is hidden at other times. The width has to be
        // fresh from adjustSize, since more digits make it wider.
        m_mark->move(kPad + width - 6 - m_mark->width(), kPad + 6);
    }
    update();
    m_preview->update();
}

void WindowPeekTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 px selection pen reaches 1 px beyond its path, so the frame is pulled in by that much
    // to stay inside the tile.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = windowpeekitem::accent();
    // The fill puts the mark before the selection, but the outline below depends on the selection
    // alone, so a tile that is both shows the stronger fill and the frame.
    if (m_state.marked) fill.setAlphaF(0.28);
    else if (m_state.selected) fill.setAlphaF(0.22);
    else fill = Qt::transparent;
    p.setPen(m_state.selected ? QPen(windowpeekitem::accent(), 2) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(frame, 12, 12);

    // Caption: the icon (not in the thumbnails style), title and application.
    const QRect title = titleRect();
    const QRect owner = ownerRect();
    // captionLeft moves off the margin just when an icon leads the caption, so this comparison is
    // the test for one. The icon is centred on both lines: with a caption from 126 to 154 its top
    // is at 133.
    if (captionLeft() != kPad)
        drawCentredIcon(p, QRectF(kPad, (title.top() + owner.bottom() + 1 - 14) / 2.0, 14, 14), m_state.icon, 14);
    drawElided(p, title, m_state.entry.displayTitle(), titleFont(), QColor(0, 0, 0, 220));
    drawElided(p, owner, m_state.entry.ownerName, ownerFont(), windowpeekitem::secondaryText());
}

void WindowPeekTile::mousePressEvent(QMouseEvent *event)
{
    // Presses on the preview arrive here too, as it does not handle them, while a left press on
    // one of the two buttons is taken by the button and does not select the tile.
    if (event->button() == Qt::MiddleButton) return m_controller->middleClickEntry(m_state.entry);
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_controller->selectEntry(m_state.index, m_state.entry);
}
