#pragma once
#include "annotation/AnnotationDocument.h"
#include "annotation/AnnotationTool.h"
#include "annotation/BackgroundStyle.h"

#include <QImage>
#include <QString>
#include <QUuid>
#include <optional>

// One open edit of one image file. Copies share the two images.
struct ImageEditorSession {
    QUuid id;
    QString sourceURL;  // absolute path; Save writes back to it
    QString fileName;
    AnnotationDocument document;
    BackgroundStyle background = BackgroundStyle::none();
    AnnotationTool tool = AnnotationTool::arrow;
    std::optional<QImage> baseImage;      // the loaded image turned by the document's quarter turns
    std::optional<QImage> originalImage;  // as loaded, never changed

    // A new session for a picture already decoded from `path`.
    static ImageEditorSession fromImage(const QString &path, const QImage &image);
    // Reads and decodes the file; none when it is not a picture. Blocks on
    // I/O and decoding: call it off the GUI thread.
    static std::optional<ImageEditorSession> open(const QString &path);
};
