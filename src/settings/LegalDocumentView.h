#pragma once
#include <QTextBrowser>

// A legal document as the user reads it: its Markdown shown as formatted
// text (headings, emphasis, lists), read-only and selectable. Links are not
// followed and raw HTML in a file is not interpreted.
class LegalDocumentView : public QTextBrowser {
    Q_OBJECT
public:
    explicit LegalDocumentView(QWidget *parent = nullptr);

    // Shows `markdown`; markdownSource() gives it back as read.
    void setMarkdownSource(const QString &markdown);
    const QString &markdownSource() const { return m_source; }
    // What the user sees, as plain text: no heading or emphasis marks.
    QString renderedText() const { return toPlainText(); }

private:
    QString m_source;
};
