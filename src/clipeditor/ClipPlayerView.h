#pragma once
#include <QPointer>
#include <QWidget>

class ClipMediaPlayer;

// Shows the player's picture, whole and centred: bars above and below or
// at the sides, never cropped or stretched. It has no controls of its own.
class ClipPlayerView : public QWidget {
    Q_OBJECT
public:
    explicit ClipPlayerView(ClipMediaPlayer *player, QWidget *parent = nullptr);
    ClipMediaPlayer *player() const { return m_player; }
    // A different player is shown in the same view; the same one changes nothing.
    void setPlayer(ClipMediaPlayer *player);
    // Where the picture lies in the view for a picture of `size`.
    static QRect pictureRect(const QSize &size, const QRect &bounds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<ClipMediaPlayer> m_player;
    QMetaObject::Connection m_connection;
};
