#pragma once
#include <QImage>
#include <QString>
#include <functional>

class PublishedState;
struct HistoryItem;

// The image editor and printing as the quick-access actions reach them.
class ImageOpening {
public:
    virtual ~ImageOpening() = default;
    // Reads the file as an editing session away from the GUI thread, then
    // calls `opened` on the GUI thread with whether it is a picture. When it
    // is, the editor sheet shows for it over the main window on a later turn,
    // looking items up in `state`'s history and adding new ones through
    // `addToHistory`; both are left alone once `state` is gone.
    virtual void openImageEditor(const QString &path, PublishedState &state,
                                 std::function<void(const HistoryItem &)> addToHistory,
                                 std::function<void(bool)> opened) = 0;
    // Closes an open editor without asking.
    virtual void closeImageEditor() = 0;
    // Prints through the print dialog; the result is not used.
    virtual bool printImage(const QImage &image, const QString &jobTitle) = 0;
};
