/*
 * Shows one legal document in a window-modal dialog with a title row, a Done button and the
 * scrolling text. The constructor builds everything and loads the text once through legal::text();
 * showEvent() then has the window kept on screen. Both text getters read from the same
 * LegalDocumentView.
 */
#include "settings/LegalDocumentSheet.h"

#include "settings/LegalDocumentView.h"
#include "settings/WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

void LegalDocumentSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    windowfit::keepOnScreenOnceShown(this);
}

LegalDocumentSheet::LegalDocumentSheet(LegalDocument document, QWidget *parent, const QString &resourceRoot)
    : QDialog(parent), m_document(document)
{
    setObjectName(QStringLiteral("legalDocumentSheet"));
    setAccessibleName(legal::title(document));
    setWindowTitle(legal::title(document));
    // Blocks the parent window while open, not the app's other windows.
    setWindowModality(Qt::WindowModal);
    // The document scrolls: on a monitor with less room the sheet takes that.
    setFixedSize(windowfit::boundedSize(parent, kSize));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Taken from the style and used again as the document's margin, so the text lines up with the
    // heading.
    const int inset = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(inset, inset, inset, inset);
    auto *heading = new QLabel(legal::title(document));
    heading->setObjectName(QStringLiteral("legalDocumentTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont hf = heading->font();
    hf.setWeight(QFont::DemiBold);
    heading->setFont(hf);
    header->addWidget(heading);
    header->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("legalDocumentDone"));
    // Makes Return press Done, which closes the sheet through accept().
    done->setDefault(true);
    done->setAutoDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    root->addLayout(header);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    root->addWidget(divider);

    // Read-only but selectable: the user may copy from it. The Markdown is
    // shown formatted; links are not followed and HTML is not interpreted.
    m_text = new LegalDocumentView;
    m_text->setObjectName(QStringLiteral("legalDocumentText"));
    m_text->setMarkdownSource(legal::text(document, resourceRoot));
    // Keeps the keyboard with Done; text can still be selected with the mouse.
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->document()->setDocumentMargin(inset);
    root->addWidget(m_text, 1);
    // The sheet isn't shown yet: Qt remembers the choice and gives Done the focus once the window
    // is active.
    done->setFocus();
}

QString LegalDocumentSheet::shownText() const { return m_text->markdownSource(); }

QString LegalDocumentSheet::renderedText() const { return m_text->renderedText(); }
