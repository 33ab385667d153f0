#pragma once
#include "app/coordinator/ImageOpening.h"
#include "imageeditor/ImageEditorHost.h"
#include "imageeditor/ImageEditorSheetHost.h"

#include <QObject>
#include <QPointer>
#include <memory>

class ImagePinning;
class PublishedState;

// Opens image files in the editor sheet over the main window and prints
// images through the print dialog. One editor is open at a time; the
// coordinator's editor source follows the sheet.
class ImageEditorOpening : public QObject, public ImageOpening, public ImageEditorHost {
    Q_OBJECT
public:
    explicit ImageEditorOpening(std::shared_ptr<ImagePinning> pinning);
    ~ImageEditorOpening() override;

    void openImageEditor(const QString &path, PublishedState &state,
                         std::function<void(const HistoryItem &)> addToHistory,
                         std::function<void(bool)> opened) override;
    void closeImageEditor() override;
    bool printImage(const QImage &image, const QString &jobTitle) override;

    std::optional<HistoryItem> historyItemFor(const QString &path) const override;
    void addHistoryItem(const HistoryItem &item) override;
    void pinImage(const QImage &image, double scale) override;
    void closeEditor() override;
    QObject *lifetime() override { return this; }

    // The open sheet, if any.
    ImageEditorSheetHost *sheet() const { return m_sheet; }

private:
    void present(const ImageEditorSession &session);

    std::shared_ptr<ImagePinning> m_pinning;
    QPointer<PublishedState> m_state;
    std::function<void(const HistoryItem &)> m_addToHistory;
    QPointer<ImageEditorSheetHost> m_sheet;
};
