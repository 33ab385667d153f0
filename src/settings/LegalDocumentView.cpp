/*
 * Keeps a document's Markdown source beside its formatted rendering, so that callers can get
 * either one back.
 */
#include "settings/LegalDocumentView.h"

#include <QTextCursor>
#include <QTextDocument>

LegalDocumentView::LegalDocumentView(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    // Must follow setReadOnly(), which sets interaction flags of its own, links included; these
    // replace them with selection only.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void LegalDocumentView::setMarkdownSource(const QString &markdown)
{
    m_source = markdown;
    document()->setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                      QTextDocument::MarkdownNoHTML));
    // Read from the top, whatever height the view is given later.
    moveCursor(QTextCursor::Start);
}
