#pragma once
#include <QImage>
#include <QString>

// The image editor and printing as the quick-access actions reach them.
class ImageOpening {
public:
    virtual ~ImageOpening() = default;
    virtual void openImageEditor(const QString &path) = 0;
    // Prints through the print dialog; the result is not used.
    virtual bool printImage(const QImage &image, const QString &jobTitle) = 0;
};
