#pragma once
#include "settings/LegalDocument.h"

#include <QDialog>

class LegalDocumentView;

// One legal document over the settings window: its title, Done (also
// Return) and the whole text, scrollable and selectable. Always 520 × 420.
class LegalDocumentSheet : public QDialog {
    Q_OBJECT
public:
    LegalDocumentSheet(LegalDocument document, QWidget *parent = nullptr,
                       const QString &resourceRoot = QStringLiteral(":/"));

    LegalDocument document() const { return m_document; }
    // The document's text as read from its file (its Markdown).
    QString shownText() const;
    // The document as the user reads it, as plain text.
    QString renderedText() const;

    static constexpr QSize kSize{520, 420};

protected:
    void showEvent(QShowEvent *event) override;

private:
    LegalDocument m_document;
    LegalDocumentView *m_text = nullptr;
};
