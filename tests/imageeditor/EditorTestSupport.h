/*
 * Shared helpers for the editor tests: they build annotations and pictures with known content,
 * wait for asynchronous work, and stand in for the host. The recording host answers history
 * lookups from the same list that it adds to, so a test can seed that list first and inspect it
 * afterwards.
 */
#pragma once
#include "annotation/AnnotationElement.h"
#include "common/GuiStallProbe.h"
#include "common/StateWait.h"
#include "imageeditor/ImageEditorHost.h"

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>

// A blue 40×30 rectangle at the point, as a user draws one.
inline AnnotationElement rectangleAt(double x, double y)
{
    AnnotationElement e;
    // A new id on each call keeps two rectangles at the same point distinct elements.
    e.id = QUuid::createUuid();
    e.kind = AnnotationElement::Rectangle{CGRectCodable(x, y, 40, 30), false};
    e.color = RGBAColor{0, 0, 1, 1};
    return e;
}

// Stands in for the application around the editor and keeps what it was told.
class RecordingHost : public ImageEditorHost {
public:
    std::optional<HistoryItem> historyItemFor(const QString &path) const override
    {
        // Paths are compared as plain strings, so a test must seed the same spelling that the
        // editor uses.
        for (const HistoryItem &item : history)
            if (item.fileURL == path) return item;
        return std::nullopt;
    }
    void addHistoryItem(const HistoryItem &item) override
    {
        // Removing first keeps one entry per file; adding in front keeps the newest at index 0.
        history.removeIf([&](const HistoryItem &h) { return h.fileURL == item.fileURL; });
        history.prepend(item);
    }
    void pinImage(const QImage &image, double scale) override { pinned.append({image, scale}); }
    bool printImage(const QImage &image, const QString &jobTitle) override
    {
        printed.append({image, jobTitle});
        return true;
    }
    void closeEditor() override { ++closed; }
    QObject *lifetime() override { return &life; }

    QList<HistoryItem> history;
    QList<std::pair<QImage, double>> pinned;
    QList<std::pair<QImage, QString>> printed;
    int closed = 0;
    QObject life;
};

inline bool pumpUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return GuiStallProbe::runUntil(done, ms); }

// An opaque picture with a few coloured blocks, so copies can be compared.
inline QImage patternImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    QPainter p(&image);
    // For 160×90 the red block covers x 0 to 79 and y 0 to 44; the blue one fills the opposite
    // quarter.
    p.fillRect(0, 0, w / 2, h / 2, QColor(200, 30, 30));
    p.fillRect(w / 2, h / 2, w / 2, h / 2, QColor(30, 30, 200));
    return image;
}

// Black text lines on white, large enough to read reliably.
inline QImage textImage(const QStringList &lines, int width = 900, int pixelSize = 40)
{
    const int lineHeight = pixelSize * 2;
    QImage image(width, lineHeight * int(lines.size()) + 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(Qt::black);
    // drawText takes the baseline, hence the added pixelSize: with the defaults the first line
    // sits at y = 60 and the next at 140.
    for (int i = 0; i < lines.size(); ++i) p.drawText(30, 20 + lineHeight * i + pixelSize, lines[i]);
    return image;
}
