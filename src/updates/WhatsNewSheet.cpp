/*
 * Builds a fixed-size, window-modal dialog from one release entry: a header, a scroll area of
 * bullets and a footer with the Continue button. The constructor first creates the widgets, then
 * measures the bullets at the final width and sets the scroll area's height from the space left on
 * the screen. Once shown, the dialog checks its position twice and moves itself inside the screen
 * if needed. Continue runs the dismiss callback, while the other ways of closing skip it.
 */
#include "updates/WhatsNewSheet.h"

#include "updates/UpdateViewColors.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>
#include <algorithm>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace updates {

WhatsNewSheet::WhatsNewSheet(const ReleaseNotesEntry &entry, std::function<void()> onDismiss,
                             const UpdateViewColors &colors, QWidget *parent)
    : QDialog(parent), m_entry(entry)
{
    setObjectName(QStringLiteral("whatsNewSheet"));
    setAccessibleName(QStringLiteral("whatsNewSheet"));
    setWindowTitle(QStringLiteral("What’s New in Vellumark"));
    setWindowModality(Qt::WindowModal);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.canvas);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The dialog is held at its layout's size hint, so the user can't resize it and the fixed
    // sizes set further down decide how large it is.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(28, 28, 28, 20);
    header->setSpacing(16);
    auto *icon = new QLabel;
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setFixedSize(64, 64);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(plainTextLabel(QStringLiteral("What’s New in Vellumark ") + entry.version, 11, QFont::Medium,
                                 colors.inkMuted));
    auto *title = plainTextLabel(entry.title, 17, QFont::Bold, colors.ink);
    title->setObjectName(QStringLiteral("whatsNewTitle"));
    title->setWordWrap(true);
    titles->addWidget(title);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *bullets = new QWidget;
    bullets->setObjectName(QStringLiteral("whatsNewBullets"));
    auto *list = new QVBoxLayout(bullets);
    list->setContentsMargins(28, 0, 28, 24);
    list->setSpacing(14);
    const QIcon check = style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (const QString &text : entry.bullets) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *mark = new QLabel;
        mark->setPixmap(check.pixmap(16, 16));
        // Top alignment keeps the mark beside the first line when a bullet wraps.
        row->addWidget(mark, 0, Qt::AlignTop);
        auto *line = plainTextLabel(text, 13, QFont::Normal, colors.ink);
        line->setObjectName(QStringLiteral("whatsNewBullet"));
        line->setWordWrap(true);
        row->addWidget(line, 1);
        list->addLayout(row);
    }
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(bullets);
    m_scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this property on, so it must be cleared after that call for
    // the dialog's canvas colour to show through.
    bullets->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(28, 16, 28, 16);
    footer->addStretch(1);
    auto *continueButton = new QPushButton(QStringLiteral("Continue"));
    continueButton->setObjectName(QStringLiteral("whatsNewContinueButton"));
    continueButton->setAccessibleName(QStringLiteral("whatsNewContinueButton"));
    continueButton->setDefault(true);
    continueButton->setAutoDefault(true);
    // The callback runs before accept(), so the owner can drop its pointer to the sheet before
    // finished is emitted. An empty callback just closes the sheet.
    connect(continueButton, &QPushButton::clicked, this, [this, onDismiss = std::move(onDismiss)] {
        if (onDismiss) onDismiss();
        accept();
    });
    footer->addWidget(continueButton);
    // Ctrl+W closes it as Escape does: the notes stay unread.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this), &QShortcut::activated, this, &QDialog::reject);
    column->addLayout(footer);

    // As tall as the content needs, within the limit: the bullets scroll
    // only when they would not fit.
    bullets->setFixedWidth(kWidth);
    // With no bullets nothing wraps, and the size hint is used instead.
    const int bulletsHeight = list->hasHeightForWidth() ? list->totalHeightForWidth(kWidth) : bullets->sizeHint().height();
    const int chrome = header->sizeHint().height() + divider->sizeHint().height() + footer->sizeHint().height();
    m_scroll->setFixedWidth(kWidth);
    // Its limit, or the room of the monitor it opens on (less a title bar)
    // where that is smaller, as on a small monitor at 200 %.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // With 900 available the limit stays 620; with 500 it becomes 460, and a chrome of 180 then
    // leaves 280 for the bullets. Without a screen the limit is kMaxHeight.
    const int maxHeight = screen ? std::min(kMaxHeight, screen->availableGeometry().height() - 40) : kMaxHeight;
    // The lower bound of 0 matters when the chrome alone exceeds the limit.
    m_scroll->setFixedHeight(std::max(0, std::min(bulletsHeight, maxHeight - chrome)));
    // Undoes the pinned width, so the resizable scroll area can narrow the bullets when a vertical
    // bar takes room; with the horizontal bar off, their right edge would otherwise be cut.
    bullets->setMinimumWidth(0);
    bullets->setMaximumWidth(QWIDGETSIZE_MAX);
    // The policy also serves as the flag that bulletsScroll() reads. Bullets that fit exactly do
    // not scroll.
    if (bulletsHeight > maxHeight - chrome) m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Its size before it shows: the window manager places it at that size,
    // not at a default one corrected a moment later.
    adjustSize();
}

void WhatsNewSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placed over its main window, it may still land beside that window's
    // monitor (between monitors at a scale): once framed, it moves inside.
    auto keepInside = [this] {
        // The owner's screen is the target, since the sheet's own may be the wrong one.
        const QWidget *owner = parentWidget() ? parentWidget()->window() : this;
        const QScreen *screen = owner->screen();
        // The sheet may have been closed before the later timer fires.
        if (!screen || !isVisible()) return;
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (area.contains(frame)) return;
        // QRect::right() is left + width - 1, hence the + 1: on an area from 0 to 1919, a frame
        // 480 wide at x 1600 moves to 1440. The inner max keeps the upper bound from falling below
        // the lower one, which std::clamp forbids; a frame larger than the area lines up with its
        // left or top edge.
        move(std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
             std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    };
    // Having this object as context cancels both timers if the sheet is deleted first.
    QTimer::singleShot(0, this, keepInside);
    QTimer::singleShot(300, this, keepInside);
}

bool WhatsNewSheet::bulletsScroll() const
{
    return m_scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

}  // namespace updates
