/*
 * Paints the player's current image, scaled to fit on black, and repaints whenever that player
 * reports a new frame.
 */
#include "clipeditor/ClipPlayerView.h"

#include "clipeditor/ClipMediaPlayer.h"

#include <QPainter>

ClipPlayerView::ClipPlayerView(ClipMediaPlayer *player, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clipPlayerView"));
    // Qt no longer clears the background, so paintEvent has to fill the whole view.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPlayer(player);
}

void ClipPlayerView::setPlayer(ClipMediaPlayer *player)
{
    if (player == m_player) return;
    disconnect(m_connection);
    m_player = player;
    if (player) m_connection = connect(player, &ClipMediaPlayer::frameChanged, this, qOverload<>(&QWidget::update));
    update();
}

QRect ClipPlayerView::pictureRect(const QSize &size, const QRect &bounds)
{
    if (size.isEmpty() || bounds.isEmpty()) return {};
    // A 1920×1080 picture in an 800×600 view becomes 800×450, placed 75 pixels down.
    const QSize fitted = size.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRect(bounds.x() + (bounds.width() - fitted.width()) / 2, bounds.y() + (bounds.height() - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

void ClipPlayerView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The QPointer is null once the player is destroyed, which leaves the view black.
    if (!m_player) return;
    const QImage image = m_player->currentImage();
    if (image.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(image.size(), rect()), image);
}
