#pragma once
#include "capture/CaptureKind.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// The small rounded preview of a capture file: a reduced copy of a
// screenshot, an early frame of a recording, or a symbol while there is none.
// The picture is made on a worker thread when the view is shown or its file
// changes, and dropped when the view is hidden.
class CaptureThumbnail : public QWidget {
    Q_OBJECT
public:
    CaptureThumbnail(std::optional<QString> url, CaptureKind kind, double cornerRadius, QWidget *parent = nullptr);

    const std::optional<QString> &url() const { return m_url; }
    // A new file starts a new load; a result for the old file is dropped.
    void setUrl(std::optional<QString> url);
    CaptureKind kind() const { return m_kind; }
    double cornerRadius() const { return m_cornerRadius; }
    const std::optional<QImage> &image() const { return m_image; }

    static constexpr int kMaxSide = 240;
    // At most `maxSide` pixels on the longer side, with the file's
    // orientation applied, never enlarged, HEIC included; none for anything
    // unreadable or above the media pixel cap (never decoded). A PNG is
    // reduced as it is read; a HEIC photo, decoded whole first, waits for
    // any other HEIC decode to end. Blocking.
    static std::optional<QImage> makeImageThumbnail(const QString &path, int maxSide = kMaxSide);
    // The frame at 0.1 s, upright, within 240 × 240; none without one,
    // above the media pixel cap (never decoded), or when the media module
    // can't be opened (the reason goes to the log). Blocking: opens the
    // module the first time.
    static std::optional<QImage> makeVideoThumbnail(const QString &path);
    // Makes the picture on a worker thread and hands it to `done` on the
    // thread of `context` (dropped when `context` is gone). None for no file.
    static void loadThumbnail(std::optional<QString> url, CaptureKind kind, QObject *context,
                              std::function<void(std::optional<QImage>)> done);

signals:
    // A load finished for the current file (with a picture or without).
    void loaded();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void startLoad();

    std::optional<QString> m_url;
    CaptureKind m_kind;
    double m_cornerRadius;
    std::optional<QImage> m_image;
    quint64 m_generation = 0;
};

// The same producers under the names the History rows use.
inline void loadCaptureThumbnail(std::optional<QString> url, CaptureKind kind, QObject *context,
                                 std::function<void(std::optional<QImage>)> done)
{
    CaptureThumbnail::loadThumbnail(std::move(url), kind, context, std::move(done));
}
inline std::optional<QImage> imageThumbnail(const QString &path) { return CaptureThumbnail::makeImageThumbnail(path); }
inline std::optional<QImage> videoThumbnail(const QString &path) { return CaptureThumbnail::makeVideoThumbnail(path); }
