/*
 * Builds a help sheet from a list of titles and bodies, a button labelled "Help", and the topics
 * for the settings window. The sheet's whole layout is made once, in the constructor, and its size
 * is fixed there from the topic count and the room on the parent's monitor. Showing the sheet
 * starts a second fit, against the real window frame. The button has no click handler of its own;
 * the code that creates it connects one.
 */
#include "settings/SectionHelpSheet.h"

#include "platform/SettingsStore.h"
#include "settings/WindowFit.h"
#include "updates/UpdateConfiguration.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

SectionHelpButton::SectionHelpButton(const QString &accessibilityID, QWidget *parent) : QPushButton(parent)
{
    setText(QStringLiteral("Help"));
    // The style's question mark is the fallback for a desktop whose icon theme has no
    // "help-about".
    setIcon(QIcon::fromTheme(QStringLiteral("help-about"), style()->standardIcon(QStyle::SP_MessageBoxQuestion)));
    setToolTip(QStringLiteral("Open a short guide for this screen"));
    setAccessibleName(QStringLiteral("Help"));
    setObjectName(accessibilityID);
}

QSize SectionHelpSheet::sheetSize(size_t topicCount)
{
    // Three topics give 120 + 216 = 336 high; six would give 552 and are held at 520. The cast
    // makes both arguments of std::min an int, which its template needs in order to compile.
    return QSize(460, std::min(520, 120 + 72 * static_cast<int>(topicCount)));
}

void SectionHelpSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The constructor could only allow for an estimated frame. The real one is known after the
    // show, so this call queues its checks on timers instead of measuring now.
    windowfit::keepOnScreenOnceShown(this);
}

SectionHelpSheet::SectionHelpSheet(const QString &title, const std::vector<SectionHelpTopic> &topics,
                                   const QString &accessibilityID, const QString &doneAccessibilityID, QWidget *parent,
                                   const SettingsColors &colors)
    : QDialog(parent)
{
    setObjectName(accessibilityID);
    setAccessibleName(accessibilityID);
    setWindowTitle(title);
    // Blocks the parent window and its ancestors, not every window of the application.
    setWindowModality(Qt::WindowModal);
    // The topics scroll: on a monitor with less room the sheet takes that.
    setFixedSize(windowfit::boundedSize(parent, sheetSize(topics.size())));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto *heading = new QLabel(title);
    // QLabel guesses the format by default, so a title that looks like markup would be rendered as
    // rich text. The topic labels below are set to plain text for the same reason.
    heading->setTextFormat(Qt::PlainText);
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.4);
    hf.setWeight(QFont::DemiBold);
    heading->setFont(hf);
    header->addWidget(heading);
    header->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Done"));
    done->setObjectName(doneAccessibilityID);
    done->setAccessibleName(QStringLiteral("Done"));
    done->setToolTip(QStringLiteral("Close this help sheet"));
    // Enter closes the sheet through this button.
    done->setDefault(true);
    done->setAutoDefault(true);
    done->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; padding: 4px 14px; }")
                            .arg(colors.accent.name()));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    root->addLayout(header);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    root->addWidget(divider);

    auto *scroll = new QScrollArea;
    // Lets the content follow the viewport's width, so long bodies wrap instead of running off to
    // the side.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(20, 20, 20, 20);
    list->setSpacing(14);
    int n = 1;
    for (const auto &topic : topics) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        auto *t = new QLabel(QString::number(n++) + QStringLiteral(". ") + topic.title);
        t->setTextFormat(Qt::PlainText);
        QFont tf = t->font();
        tf.setBold(true);
        t->setFont(tf);
        auto *b = new QLabel(topic.body);
        b->setTextFormat(Qt::PlainText);
        b->setWordWrap(true);
        b->setStyleSheet(QStringLiteral("color: %1;").arg(colors.inkMuted.name()));
        box->addWidget(t);
        box->addWidget(b);
        list->addLayout(box);
    }
    // Takes the spare height, so that a few topics stay together at the top instead of spreading
    // out.
    list->addStretch(1);
    scroll->setWidget(content);
    // The stretch factor gives the scroll area all the height that the header and divider leave.
    root->addWidget(scroll, 1);
}

// The update topic's text is chosen at the time of the call, from a temporary SettingsStore, so a
// list that is kept does not follow a later change of configuration.
std::vector<SectionHelpTopic> settingsHelpTopics()
{
    return {
        {QStringLiteral("Save locations"), QStringLiteral("Choose folders for screenshots and recordings, or keep them together.")},
        {QStringLiteral("Hotkeys"), QStringLiteral("Customize capture, record, and snap shortcuts. Conflicts are flagged.")},
        {QStringLiteral("Updates & legal"),
         updates::UpdateConfiguration::current(SettingsStore()).isConfigured()
             ? QStringLiteral("Check for updates in About (checked once a day), and reopen EULA / Privacy anytime.")
             : QStringLiteral("This build does not check for updates: About links to the download page. Reopen "
                              "EULA / Privacy anytime.")},
    };
}
