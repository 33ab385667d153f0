#include "settings/LegalAcceptanceView.h"

#include "settings/LegalDocumentView.h"
#include "settings/SegmentedPicker.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace {
QWidget *panel(const QColor &bg)
{
    auto *w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, bg);
    w->setPalette(p);
    return w;
}

QFrame *divider(const QColor &c)
{
    auto *d = new QFrame;
    d->setFixedHeight(1);
    // With its opacity: the hairline is a faint line, not a black one.
    d->setStyleSheet(QStringLiteral("background: %1;").arg(c.name(QColor::HexArgb)));
    return d;
}
}  // namespace

LegalAcceptanceView::LegalAcceptanceView(SettingsStore &defaults, std::function<void()> onAccept, QWidget *parent,
                                         const SettingsColors &colors, const QString &resourceRoot)
    : QWidget(parent), m_defaults(defaults), m_onAccept(std::move(onAccept)), m_resourceRoot(resourceRoot)
{
    setObjectName(QStringLiteral("legalAcceptanceView"));
    setAccessibleName(QStringLiteral("legalAcceptanceView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colors.canvas);
    setPalette(pal);

    // The gate fits the window whatever room the screen leaves it: the
    // document takes what the rest does not need, and where even that is
    // too little (a small screen at a large scale) the whole gate scrolls,
    // so Continue can always be reached.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("legalAcceptanceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = panel(colors.canvas);
    content->setMinimumWidth(480);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto *root = new QVBoxLayout(content);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = panel(colors.surface);
    auto *hl = new QVBoxLayout(header);
    hl->setContentsMargins(24, 24, 24, 24);
    hl->setSpacing(8);
    auto *brand = new QLabel(QStringLiteral("Vellumark"));
    brand->setObjectName(QStringLiteral("legalBrand"));
    brand->setAccessibleName(QStringLiteral("Vellumark"));
    brand->setStyleSheet(QStringLiteral("font-size: 34pt; font-weight: bold; color: %1;").arg(colors.ink.name()));
    auto *tagline = new QLabel(QStringLiteral("Capture. Record. Arrange."));
    tagline->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: 600; color: %1;").arg(colors.accent.name()));
    auto *intro = new QLabel(QStringLiteral("Before you start, read the disclaimer and agree to continue."));
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("font-size: 14pt; color: %1;").arg(colors.inkMuted.name()));
    hl->addWidget(brand);
    hl->addWidget(tagline);
    hl->addWidget(intro);
    root->addWidget(header);
    root->addWidget(divider(colors.hairline));

    auto *pickerRow = panel(colors.canvas);
    auto *pl = new QHBoxLayout(pickerRow);
    pl->setContentsMargins(24, 14, 24, 14);
    pl->setSpacing(0);
    QStringList titles;
    for (LegalDocument d : kAllLegalDocuments) titles << legal::title(d);
    m_segments = new SegmentedPicker(titles);
    int index = 0;
    for (LegalDocument d : kAllLegalDocuments)
        m_segments->button(index++)->setObjectName(QStringLiteral("legalSegment-") + legal::rawValue(d));
    pl->addWidget(m_segments);
    pl->addStretch(1);
    connect(m_segments, &SegmentedPicker::currentIndexChanged, this,
            [this](int id) { setSelectedDoc(kAllLegalDocuments[static_cast<size_t>(id)]); });
    root->addWidget(pickerRow);

    m_text = new LegalDocumentView;
    m_text->setObjectName(QStringLiteral("legalDocumentText"));
    // The document takes the height the rest leaves, down to a few lines:
    // its own preferred height would push Continue out of a short window.
    m_text->setMinimumHeight(96);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_text->setStyleSheet(QStringLiteral("QTextBrowser { background: %1; color: %2; padding: 24px; }")
                              .arg(colors.surface.name(), colors.ink.name()));
    root->addWidget(m_text, 1);
    root->addWidget(divider(colors.hairline));

    auto *footer = panel(colors.surfaceAlt);
    auto *fl = new QVBoxLayout(footer);
    fl->setContentsMargins(20, 20, 20, 20);
    fl->setSpacing(14);
    m_agree = new QCheckBox(QStringLiteral("I have read the Disclaimer and agree to the EULA and Privacy Policy."));
    m_agree->setObjectName(QStringLiteral("legalAgreeToggle"));
    connect(m_agree, &QCheckBox::toggled, this, &LegalAcceptanceView::refresh);
    fl->addWidget(m_agree);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_continue = new QPushButton(QStringLiteral("Continue"));
    m_continue->setObjectName(QStringLiteral("legalAcceptButton"));
    m_continue->setDefault(true);
    connect(m_continue, &QPushButton::clicked, this, &LegalAcceptanceView::accept);
    row->addWidget(m_continue);
    fl->addLayout(row);
    root->addWidget(footer);

    // The disclaimer is on screen from the start.
    setSelectedDoc(LegalDocument::disclaimer);
}

void LegalAcceptanceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once, in the window that now carries the gate: its window gives the
    // keyboard to this box when it becomes active.
    if (std::exchange(m_focusPlaced, true)) return;
    m_agree->setFocus(Qt::OtherFocusReason);
}

void LegalAcceptanceView::setSelectedDoc(LegalDocument d)
{
    m_selected = d;
    if (d == LegalDocument::disclaimer) m_didOpenDisclaimer = true;
    m_segments->setCurrentIndex(static_cast<int>(d));
    m_text->setMarkdownSource(legal::text(d, m_resourceRoot));
    refresh();
}

bool LegalAcceptanceView::agreed() const { return m_agree->isChecked(); }
void LegalAcceptanceView::setAgreed(bool on) { m_agree->setChecked(on); }

bool LegalAcceptanceView::canContinue() const
{
    if (!agreed() || !m_didOpenDisclaimer) return false;
    // Nobody can agree to a document they were shown empty.
    for (LegalDocument d : kAllLegalDocuments)
        if (legal::text(d, m_resourceRoot).trimmed().isEmpty()) return false;
    return true;
}

QString LegalAcceptanceView::shownText() const { return m_text->markdownSource(); }

QString LegalAcceptanceView::renderedText() const { return m_text->renderedText(); }

void LegalAcceptanceView::refresh() { m_continue->setEnabled(canContinue()); }

void LegalAcceptanceView::accept()
{
    if (!canContinue()) return;
    legal::recordAcceptance(m_defaults);
    if (m_onAccept) m_onAccept();
}
