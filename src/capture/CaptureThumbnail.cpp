#include "capture/CaptureThumbnail.h"

#include "capture/CaptureThumbnailPng.h"
#include "capture/OverlayButton.h"
#include "capture/OverlaySupport.h"
#include "modules/media/api/MediaFiles.h"
#include "modules/media/api/MediaModuleApi.h"
#include "shared/FileOps.h"
#include "platform/Log.h"
#include "platform/PictureFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <mutex>

namespace {

QString localPath(const QString &url)
{
    return url.startsWith(QStringLiteral("file:")) ? QUrl(url).toLocalFile() : url;
}

QThreadPool &thumbnailPool()
{
    // Background work: below the interface and the captures.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

}  // namespace

std::optional<QImage> CaptureThumbnail::makeImageThumbnail(const QString &path, int maxSide)
{
    // A pipe or a device under a picture's name would block the worker for good.
    auto file = fileops::openRegularFileDevice(path);
    if (!file) return std::nullopt;
    // A PNG (every capture) is reduced row by row as it is read.
    if (auto png = CaptureThumbnailPng::read(**file, maxSide)) {
        if (png->isNull()) return std::nullopt;
        return std::move(*png);
    }
    // The editor's way of reading pictures: HEIC included, the EXIF
    // orientation applied, nothing above the pixel cap decoded. A HEIC
    // photo is decoded whole before it is reduced (about 100 MB for 12
    // megapixels): a history of them at start, two workers at a time, would
    // double that.
    static std::mutex heifDecodes;
    std::unique_lock oneAtATime(heifDecodes, std::defer_lock);
    if ((*file)->seek(0) && picturefile::isHeif((*file)->peek(64))) oneAtATime.lock();
    auto image = picturefile::thumbnail(**file, maxSide);
    if (!image) return std::nullopt;
    return std::move(*image);
}

std::optional<QImage> CaptureThumbnail::makeVideoThumbnail(const QString &path)
{
    modules::ModuleFailure why;
    const MediaModuleApi *media = mediaModule.api(&why);
    if (!media) {
        // The placeholder stays; the reason is said once, not per row.
        static std::once_flag said;
        std::call_once(said, [&why] {
            qCWarning(lcApp).noquote() << why.sentenceFor(QStringLiteral("A recording’s thumbnail"));
        });
        return std::nullopt;
    }
    return media->files().firstPicture(path, kMaxSide);
}

void CaptureThumbnail::loadThumbnail(std::optional<QString> url, CaptureKind kind, QObject *context,
                                     std::function<void(std::optional<QImage>)> done)
{
    if (!context) return;
    QPointer<QObject> guard(context);
    if (!url) {
        QMetaObject::invokeMethod(
            context, [guard, done] { if (guard) done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QString path = localPath(*url);
    thumbnailPool().start([path, kind, guard, done = std::move(done)]() mutable {
        std::optional<QImage> image;
        if (QFileInfo::exists(path))
            image = kind == CaptureKind::recording ? makeVideoThumbnail(path) : makeImageThumbnail(path);
        if (!guard) return;
        QMetaObject::invokeMethod(
            guard.data(), [guard, done = std::move(done), image = std::move(image)]() mutable {
                if (guard) done(std::move(image));
            },
            Qt::QueuedConnection);
    });
}

CaptureThumbnail::CaptureThumbnail(std::optional<QString> url, CaptureKind kind, double cornerRadius, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_kind(kind), m_cornerRadius(cornerRadius)
{
    setObjectName(QStringLiteral("captureThumbnail"));
}

void CaptureThumbnail::setUrl(std::optional<QString> url)
{
    if (url == m_url) return;
    m_url = std::move(url);
    m_image.reset();
    update();
    if (isVisible()) startLoad();
    else ++m_generation;  // a load for the old file is no longer wanted
}

void CaptureThumbnail::startLoad()
{
    const quint64 generation = ++m_generation;
    loadThumbnail(m_url, m_kind, this, [this, generation](std::optional<QImage> image) {
        if (generation != m_generation) return;  // the file changed or the view went away meanwhile
        m_image = std::move(image);
        update();
        emit loaded();
    });
}

void CaptureThumbnail::showEvent(QShowEvent *) { startLoad(); }

void CaptureThumbnail::hideEvent(QHideEvent *)
{
    ++m_generation;
    m_image.reset();
}

void CaptureThumbnail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    p.fillPath(shape, overlay::surfaceAlt());
    p.save();
    p.setClipPath(shape);
    if (m_image && !m_image->isNull()) {
        // Fill the frame, keeping the aspect; the overflow is cut off.
        const QSizeF filled = QSizeF(m_image->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), *m_image);
    } else {
        const QRectF symbol(box.center() - QPointF(9, 9), QSizeF(18, 18));
        OverlayButton::paintSymbol(p, symbol,
                                   m_kind == CaptureKind::recording ? OverlayButton::Symbol::video : OverlayButton::Symbol::photo,
                                   overlay::inkMuted());
    }
    p.restore();
    p.setPen(QPen(overlay::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}
