/*
 * Builds a framed column of labels and, depending on whether updates are configured, either a
 * check button or a note with a link. That choice is made once, in the constructor, and a null
 * m_check records it for later. The coordinator holds the state: refresh() pulls the last-check
 * text and the button's enabled state from it at the end of construction, on each show and when
 * canCheckChanged fires.
 */
#include "updates/UpdateSettingsSection.h"

#include "updates/UpdateConfiguration.h"
#include "updates/UpdateCoordinator.h"
#include "updates/UpdateViewColors.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace updates {

namespace {
QLabel *wrappedLine(const QString &text, int points, QFont::Weight weight, const QColor &color)
{
    return plainTextLabel(text, points, weight, color, true);
}
}  // namespace

QString UpdateSettingsSection::versionLine(const QString &version, const QString &build)
{
    return QStringLiteral("Vellumark %1 (%2) · %3").arg(version, build, channelName());
}

QString UpdateSettingsSection::unconfiguredNote()
{
    // Where they really are, shown right under it: no store sells them.
    return QStringLiteral("Auto-update is not configured in this build yet. Newer builds can be downloaded from the "
                          "Vellumark download page below.");
}

UpdateSettingsSection::UpdateSettingsSection(UpdateCoordinator &updates, const QString &version, const QString &build,
                                             const UpdateViewColors &colors, QWidget *parent)
    : QFrame(parent), m_updates(updates)
{
    setObjectName(QStringLiteral("updateSection"));
    setAccessibleName(QStringLiteral("updateSection"));
    // The selector matches the object name set above, so the border and background stay on this
    // frame and do not spread to the labels inside; the two names must change together.
    // QColor::name() gives "#rrggbb", such as "#e2e0da" for the default hairline, so any alpha is
    // dropped.
    setStyleSheet(QStringLiteral("#updateSection { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(colors.surface.name(), colors.hairline.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(wrappedLine(QStringLiteral("Updates"), 13, QFont::DemiBold, colors.ink));
    auto *versionLabel = wrappedLine(versionLine(version, build), 11, QFont::Normal, colors.inkMuted);
    versionLabel->setObjectName(QStringLiteral("updateVersionLine"));
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(versionLabel);
    m_lastChecked = wrappedLine(QString(), 10, QFont::Normal, colors.inkMuted);
    m_lastChecked->setObjectName(QStringLiteral("updateLastChecked"));
    // The layout makes the label a child of this frame. Without a parent, setVisible(true) in
    // refresh() would open it as a window of its own.
    column->addWidget(m_lastChecked);

    if (!updates.isConfigured()) {
        auto *note = wrappedLine(unconfiguredNote(), 10, QFont::Normal, QColor(0xC9, 0x6A, 0x00));
        note->setObjectName(QStringLiteral("updateNotConfiguredNote"));
        column->addWidget(note);
        auto *link = new QLabel(QStringLiteral("<a href=\"%1\">Download page</a>").arg(downloadPageUrl().toString()));
        link->setObjectName(QStringLiteral("downloadPageLink"));
        // Rich text is needed for the anchor to work as a link; the markup is built here, not
        // taken from a feed.
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        column->addWidget(link);
    } else {
        m_check = new QPushButton(QStringLiteral("Check for Updates…"));
        m_check->setObjectName(QStringLiteral("checkForUpdatesButton"));
        m_check->setAccessibleName(QStringLiteral("checkForUpdatesButton"));
        // The click goes straight to the coordinator; the button's state changes only when
        // refresh() asks for it again.
        connect(m_check, &QPushButton::clicked, &updates, &UpdateCoordinator::checkForUpdates);
        connect(&updates, &UpdateCoordinator::canCheckChanged, this, &UpdateSettingsSection::refresh);
        column->addWidget(m_check, 0, Qt::AlignLeft);
        column->addWidget(wrappedLine(QStringLiteral("Vellumark checks once per day in the background and only prompts "
                                                  "when a newer build is available."),
                                   10, QFont::Normal, colors.inkMuted));
    }
    // Must come after the branch above: refresh() reads m_check, and while that is null it hides
    // the last-check line.
    refresh();
}

void UpdateSettingsSection::showEvent(QShowEvent *event)
{
    // The text may have aged while the section was hidden, so it is read again before the base
    // class handles the event.
    refresh();
    QFrame::showEvent(event);
}

void UpdateSettingsSection::refresh()
{
    m_lastChecked->setText(m_updates.lastCheckedText());
    // A build that never checks has no check to tell of.
    m_lastChecked->setVisible(m_check != nullptr);
    if (m_check) m_check->setEnabled(m_updates.canCheckForUpdates());
}

}  // namespace updates
