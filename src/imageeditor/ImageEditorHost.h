#pragma once
#include "history/HistoryItem.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

// What the image editor needs of the application around it.
class ImageEditorHost {
public:
    virtual ~ImageEditorHost() = default;
    // The first history entry for the file, if any.
    virtual std::optional<HistoryItem> historyItemFor(const QString &path) const = 0;
    // Puts the entry first, replacing one with the same file.
    virtual void addHistoryItem(const HistoryItem &item) = 0;
    virtual void pinImage(const QImage &image, double scale) = 0;
    // Shows the print dialog; the outcome is not reported to the user.
    virtual bool printImage(const QImage &image, const QString &jobTitle) = 0;
    // Ends the session: the editor sheet closes.
    virtual void closeEditor() = 0;
    // An object that lives as long as the host: a save that ends after its
    // editor is gone still reaches the history through it. None: such a save
    // is written, and nothing more.
    virtual QObject *lifetime() { return nullptr; }
};
