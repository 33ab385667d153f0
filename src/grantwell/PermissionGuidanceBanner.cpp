/*
 * Builds a tinted box with a symbol, a title over a message, and one button, all in the
 * constructor. The style picks the symbol and the accent colours the border, symbol and button.
 * The labels hold the only copy of the texts, so title() and message() read them back. A click
 * runs the action that was handed in.
 */
#include "grantwell/PermissionGuidanceBanner.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Alpha runs from 0 to 1. The default accent (255, 149, 0) with 0.08 gives "rgba(255, 149, 0,
// 0.08)".
QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

}  // namespace

PermissionGuidanceBanner::PermissionGuidanceBanner(const QString &title, const QString &message,
                                                   const QString &primaryButtonTitle,
                                                   std::function<void()> primaryAction, Style style,
                                                   const QColor &accentColor,
                                                   const std::optional<QString> &accessibilityIdentifier,
                                                   QWidget *parent)
    : QFrame(parent), m_style(style), m_accent(accentColor)
{
    const QString identifier = accessibilityIdentifier.value_or(kDefaultIdentifier);
    // The style rule below selects the frame by this name, so both must use the same identifier,
    // and it must be usable as a style sheet id.
    setObjectName(identifier);
    setAccessibleName(identifier);
    // The frame's own rule only: the labels and the button inside keep theirs.
    setStyleSheet(QStringLiteral("PermissionGuidanceBanner#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                      .arg(identifier, rgba(m_accent, 0.08), rgba(m_accent, 0.28)));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    // Created without a parent: adding it to the row makes the banner its owner. The other widgets
    // rely on the same step.
    auto *symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("permissionGuidanceSymbol"));
    symbol->setAccessibleName(symbolName());
    const QStyle::StandardPixmap fallback =
        m_style == Style::warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    // QWidget::style() has to be qualified, because the banner's own style() hides it and returns
    // the enum. The standard icon steps in when the theme lacks the named one.
    QPixmap pixmap = QIcon::fromTheme(m_style == Style::warning ? QStringLiteral("dialog-warning") : QStringLiteral("dialog-information"),
                                     QWidget::style()->standardIcon(fallback)).pixmap(18, 18);
    // Tinted with the accent, as the button and the border are.
    if (!pixmap.isNull()) {
        QPixmap tinted(pixmap.size());
        tinted.fill(Qt::transparent);
        QPainter painter(&tinted);
        painter.drawPixmap(0, 0, pixmap);
        // SourceIn keeps the alpha already drawn and replaces the colour: a half-transparent edge
        // pixel becomes half-transparent accent, so the icon's shape survives.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), m_accent);
        painter.end();
        pixmap = tinted;
    }
    symbol->setPixmap(pixmap);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("permissionGuidanceTitle"));
    // Without this QLabel guesses the format, and a text containing tags would be shown as markup.
    m_title->setTextFormat(Qt::PlainText);
    // A long title wraps rather than pushing the button out of the window.
    m_title->setWordWrap(true);
    QFont tf = m_title->font();
    tf.setWeight(QFont::DemiBold);
    m_title->setFont(tf);
    column->addWidget(m_title);
    m_message = new QLabel(message);
    m_message->setObjectName(QStringLiteral("permissionGuidanceMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QFont mf = m_message->font();
    // Relative to the inherited font: 10 pt becomes 8.5 pt.
    mf.setPointSizeF(mf.pointSizeF() * 0.85);
    m_message->setFont(mf);
    QPalette mp = m_message->palette();
    mp.setColor(QPalette::WindowText, mp.color(QPalette::PlaceholderText));
    m_message->setPalette(mp);
    column->addWidget(m_message);
    // Only the text column stretches; the symbol and button keep their natural width.
    row->addLayout(column, 1);
    row->addSpacing(8);

    m_button = new QPushButton(primaryButtonTitle);
    m_button->setObjectName(QStringLiteral("permissionGuidanceButton"));
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; padding: 3px 10px; }")
                                .arg(m_accent.name()));
    // The action is a by-value parameter, so moving it leaves the caller's copy alone. An empty
    // action is allowed and makes the click do nothing.
    connect(m_button, &QPushButton::clicked, this, [action = std::move(primaryAction)] {
        if (action) action();
    });
    row->addWidget(m_button, 0, Qt::AlignTop);
}

QString PermissionGuidanceBanner::symbolName() const
{
    return m_style == Style::warning ? QStringLiteral("exclamationmark.triangle.fill")
                                     : QStringLiteral("info.circle.fill");
}

QString PermissionGuidanceBanner::title() const { return m_title->text(); }
QString PermissionGuidanceBanner::message() const { return m_message->text(); }
