/*
 * Builds the first-run sheet that asks for a save folder and turns each way of answering it into
 * one of two signals. Nothing here stores an answer or closes the sheet by itself: the receiver of
 * the signals acts and then calls dismiss(). The width is fixed, so whatever can change how the
 * texts wrap (the notice, a font or style change, showing the sheet) leads to fitHeightToTexts(),
 * which sets the height again.
 */
#include "capture/SaveLocationSetupView.h"

#include "capture/FloatingPanelStacking.h"
#include "capture/SaveLocationPreferences.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The interface palette's colours this sheet uses (sRGB).
const QColor kCanvas = QColor::fromRgbF(0.957f, 0.965f, 0.973f);
const QColor kInk = QColor::fromRgbF(0.071f, 0.082f, 0.102f);
const QColor kInkMuted = QColor::fromRgbF(0.357f, 0.396f, 0.451f);
const QColor kAccentWash = QColor::fromRgbF(0.910f, 0.945f, 0.988f);
const QColor kDanger = QColor::fromRgbF(0.851f, 0.220f, 0.220f);

// The family comes from the application font, while size, weight and colour are set here. Plain
// text format keeps characters such as "<" in a folder name from being read as markup.
QLabel *textLabel(const QString &text, int pointSize, QFont::Weight weight, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

// The layout is filled from top to bottom, and the height is fitted last, once all the texts are
// in it.
SaveLocationSetupView::SaveLocationSetupView(const QString &defaultFolder, const QString &homePath, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("saveLocationSetupSheet"));
    setAccessibleName(QStringLiteral("saveLocationSetupSheet"));
    setWindowTitle(QStringLiteral("Where should Vellumark save captures?"));
    // Blocks only the parent window and its ancestors, not the application's other windows.
    setWindowModality(Qt::WindowModal);
    FloatingPanelStacking::markAsQuestion(this);
    setFixedWidth(460);
    setAutoFillBackground(true);
    QPalette sheetPalette = palette();
    sheetPalette.setColor(QPalette::Window, kCanvas);
    setPalette(sheetPalette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    QLabel *title = textLabel(QStringLiteral("Where should Vellumark save captures?"), 20, QFont::Bold, kInk, this);
    title->setAccessibleName(title->text());
    title->setAccessibleDescription(QStringLiteral("heading"));
    header->addWidget(title);
    header->addWidget(textLabel(QStringLiteral("Screenshots and recordings are saved as ordinary files you can open, "
                                               "move and back up like any other."),
                                13, QFont::Normal, kInkMuted, this));
    column->addLayout(header);

    auto *box = new QFrame(this);
    // The style sheet below selects by this name, so the background and rounded corners apply to
    // the box and not to the labels inside it. The two names must stay the same.
    box->setObjectName(QStringLiteral("saveLocationSetupFolderBox"));
    box->setStyleSheet(QStringLiteral("#saveLocationSetupFolderBox { background: %1; border-radius: 10px; }")
                           .arg(kAccentWash.name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto *icon = new QLabel(box);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(22, 22));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *folderColumn = new QVBoxLayout;
    folderColumn->setSpacing(2);
    folderColumn->addWidget(textLabel(QStringLiteral("Default folder"), 12, QFont::DemiBold, kInkMuted, box));
    m_path = textLabel(abbreviatedFolderPath(defaultFolder, homePath), 13, QFont::Medium, kInk, box);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(13);
    mono.setWeight(QFont::Medium);
    // Replaces the font textLabel() gave the label, so size and weight are set again on the
    // fixed-width one.
    m_path->setFont(mono);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_path->setObjectName(QStringLiteral("saveLocationSetupDefaultPath"));
    m_path->setAccessibleName(m_path->text());
    folderColumn->addWidget(m_path);
    row->addLayout(folderColumn, 1);
    column->addWidget(box);

    column->addWidget(textLabel(QStringLiteral("You can change this at any time in Settings, and point screenshots "
                                               "and recordings at different folders."),
                                12, QFont::Normal, kInkMuted, this));
    m_shortcutNotice = textLabel(QString(), 12, QFont::Normal, kDanger, this);
    m_shortcutNotice->setObjectName(QStringLiteral("saveLocationSetupShortcutNotice"));
    // Hidden explicitly, or it would appear along with the sheet. A hidden label takes no room in
    // the column.
    m_shortcutNotice->hide();
    column->addWidget(m_shortcutNotice);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *choose = new QPushButton(QStringLiteral("Choose Folder…"), this);
    choose->setObjectName(QStringLiteral("saveLocationSetupChoose"));
    choose->setAccessibleName(choose->text());
    // An auto-default button would take over Enter while it has the focus. With this off, Enter
    // still goes to the default button, and Space presses this one.
    choose->setAutoDefault(false);
    auto *accept = new QPushButton(QStringLiteral("Use This Folder"), this);
    accept->setObjectName(QStringLiteral("saveLocationSetupAccept"));
    accept->setAccessibleName(accept->text());
    accept->setDefault(true);
    buttons->addWidget(choose);
    buttons->addStretch(1);
    buttons->addWidget(accept);
    column->addLayout(buttons);

    // The keyboard starts on the default answer, not on the selectable path.
    accept->setFocus();
    // Ctrl+W closes a window on this desktop: here it answers as Escape does.
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(close, &QShortcut::activated, this, &SaveLocationSetupView::reject);

    connect(choose, &QPushButton::clicked, this, &SaveLocationSetupView::chooseFolderRequested);
    connect(accept, &QPushButton::clicked, this, &SaveLocationSetupView::useDefaultFolderRequested);
    fitHeightToTexts();
}

// Goes straight to done(), because reject() is overridden to ask for an answer and would leave the
// sheet open.
void SaveLocationSetupView::dismiss() { done(QDialog::Accepted); }

void SaveLocationSetupView::setShortcutNotice(const QString &text)
{
    // Tests isHidden() and not isVisible(): before the sheet is shown no child is visible, yet the
    // label's own hidden state is already right.
    if (m_shortcutNotice->text() == text && m_shortcutNotice->isHidden() == text.isEmpty()) return;
    m_shortcutNotice->setText(text);
    // Visibility has to change before the height is fitted, since only a shown notice counts
    // towards it.
    m_shortcutNotice->setVisible(!text.isEmpty());
    fitHeightToTexts();
}

// QDialog sends Escape and a close of the visible window through here. The base method isn't
// called, so the sheet stays open until dismiss(), and a call on a hidden sheet emits nothing.
void SaveLocationSetupView::reject()
{
    // Escape and the window's close button answer as Enter does: the default
    // folder. A question that can't be put away unanswered must not be
    // impossible to leave. Closing for good is the coordinator's, once the
    // answer is recorded.
    if (isVisible()) emit useDefaultFolderRequested();
}

void SaveLocationSetupView::fitHeightToTexts()
{
    // The wrapped texts need a height for the sheet's width; a window is not
    // given that height on its own, which cut the heading and subtitle off.
    // Never taller than the screen's free area, though.
    QLayout *column = layout();
    // A font or style event can come before the constructor has made the layout, and then there is
    // nothing to measure.
    if (!column) return;
    // Brings the layout up to date first, so a text or visibility change made just before is part
    // of the measurement.
    column->activate();
    int height = column->totalHeightForWidth(width());
    if (QScreen *s = screen()) height = std::min(height, s->availableGeometry().height());
    // The height is set only when it differs, which avoids needless resizes on repeated calls.
    if (height > 0 && height != this->height()) setFixedHeight(height);
}

void SaveLocationSetupView::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitHeightToTexts();
}

void SaveLocationSetupView::showEvent(QShowEvent *event)
{
    // Fitted before the base class handles the event, because the font or the screen may have
    // changed since the sheet was built.
    fitHeightToTexts();
    QDialog::showEvent(event);
}
