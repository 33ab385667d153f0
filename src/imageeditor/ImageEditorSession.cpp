/*
 * Builds the starting state of an edit from a decoded picture, with open() loading the file first
 * and then sharing fromImage().
 */
#include "imageeditor/ImageEditorSession.h"

#include "imageeditor/ImageLoading.h"
#include "imageeditor/ImagePNGWriter.h"

#include <QFileInfo>

ImageEditorSession ImageEditorSession::fromImage(const QString &path, const QImage &image)
{
    QSizeF pixels = ImagePNGWriter::pixelSize(image);
    if (pixels.width() <= 0) pixels = QSizeF(image.size());
    ImageEditorSession session;
    session.id = QUuid::createUuid();
    session.sourceURL = path;
    session.fileName = QFileInfo(path).fileName();
    session.document = AnnotationDocument(pixels);
    // Both start equal because a new document has no turns yet; QImage shares its pixels, so
    // nothing is duplicated.
    session.baseImage = image;
    session.originalImage = image;
    return session;
}

std::optional<ImageEditorSession> ImageEditorSession::open(const QString &path)
{
    const auto image = ImageLoading::load(path);
    if (!image) return std::nullopt;
    return fromImage(QFileInfo(path).absoluteFilePath(), *image);
}
