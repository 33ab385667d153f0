/*
 * Lets the user pick where captures are saved, with either one shared folder or separate ones for
 * screenshots and recordings. The controls change a copy of the preferences, store it in AppState
 * and then have saveFolders() apply it; picking a folder goes through setSaveFolder instead. The
 * display follows from AppState::changed: refresh() compares the new state with what was last
 * shown and rebuilds the folder groups only if something differs. The handlers therefore don't
 * update the widgets themselves.
 */
#include "app/pages/settings/SaveLocationSection.h"

#include "app/look/PageStyle.h"
#include "app/pages/settings/SettingsForm.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalBlocker>

using namespace pagestyle;

// Keeps a slot's texts and object names together, so folderGroup() and chooseFolder() need no
// switch of their own for them.
SaveLocationSection::SlotInfo SaveLocationSection::info(SaveFolderSlot slot)
{
    switch (slot) {
    case SaveFolderSlot::shared:
        return {QStringLiteral("Default folder"), QStringLiteral("Choose Save Folder"),
                QStringLiteral("settingsChooseSharedFolder"), QStringLiteral("settingsRevealSharedFolder"),
                QStringLiteral("settingsResetSharedFolder"), QStringLiteral("settingsSharedFolderPath")};
    case SaveFolderSlot::screenshots:
        return {QStringLiteral("Screenshots"), QStringLiteral("Choose Screenshots Folder"),
                QStringLiteral("settingsChooseScreenshotsFolder"), QStringLiteral("settingsRevealScreenshotsFolder"),
                QStringLiteral("settingsResetScreenshotsFolder"), QStringLiteral("settingsScreenshotsFolderPath")};
    case SaveFolderSlot::recordings:
        return {QStringLiteral("Recordings"), QStringLiteral("Choose Recordings Folder"),
                QStringLiteral("settingsChooseRecordingsFolder"), QStringLiteral("settingsRevealRecordingsFolder"),
                QStringLiteral("settingsResetRecordingsFolder"), QStringLiteral("settingsRecordingsFolderPath")};
    }
    // Only a value outside the enumerators gets here, and it yields empty strings.
    return {};
}

// Creates the fixed controls and an empty m_groups layout, then lets refresh() fill it. The first
// refresh() always builds, because m_shown is still empty and so equals no preferences.
SaveLocationSection::SaveLocationSection(AppState &state, QWidget *parent)
    : QGroupBox(QStringLiteral("Save location"), parent), m_state(state)
{
    setAccessibleName(title());
    auto *rows = settingsform::rows(this);
    m_same = new QCheckBox(QStringLiteral("Use same folder for screenshots and recordings"));
    m_same->setObjectName(QStringLiteral("settingsSameSaveFolder"));
    connect(m_same, &QCheckBox::toggled, this, &SaveLocationSection::setSameFolder);
    rows->addWidget(m_same);
    m_groups = new QVBoxLayout;
    m_groups->setSpacing(8);
    rows->addLayout(m_groups);
    auto *reset = new QPushButton(QStringLiteral("Reset all to app default"));
    reset->setObjectName(QStringLiteral("settingsResetAllSaveFolders"));
    connect(reset, &QPushButton::clicked, this, &SaveLocationSection::resetAllSaveFolders);
    rows->addWidget(reset, 0, Qt::AlignLeft);

    connect(&m_state, &AppState::changed, this, &SaveLocationSection::refresh);
    refresh();
}

// Builds the heading, path and buttons for one slot. The widget has no parent yet; adding it to
// m_groups gives it one. The path is read once here, so a changed folder shows up only through a
// new group.
QWidget *SaveLocationSection::folderGroup(SaveFolderSlot slot)
{
    const SlotInfo i = info(slot);
    auto *group = new QWidget;
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    column->addWidget(label(i.groupLabel, systemFont(12, QFont::DemiBold), ThemePalette::ink()));
    // The shared slot takes the screenshots branch, here and in the reveal button and
    // chooseFolder(), so only the recordings slot is treated differently.
    const QString folder = slot == SaveFolderSlot::recordings ? m_state.recordingsDirectory() : m_state.screenshotsDirectory();
    auto *path = label(abbreviatedFolderPath(folder, QDir::homePath()), systemFont(11, QFont::Normal, true),
                       ThemePalette::inkMuted());
    path->setObjectName(i.pathID);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setWordWrap(true);
    // Caps the wrapped path at two lines plus 2 pixels: with a line spacing of 14 that is 30
    // pixels. A longer path is cut off instead of pushing the buttons down.
    path->setMaximumHeight(path->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(path);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *choose = new QPushButton(QStringLiteral("Choose…"));
    choose->setObjectName(i.chooseID);
    connect(choose, &QPushButton::clicked, this, [this, slot] { chooseFolder(slot); });
    auto *reveal = new QPushButton(QStringLiteral("Show in Folder"));
    reveal->setObjectName(i.revealID);
    connect(reveal, &QPushButton::clicked, this, [this, slot] {
        if (slot == SaveFolderSlot::recordings) m_state.saveFolders().openCapturesFolder(CaptureKind::recording);
        else m_state.saveFolders().openCapturesFolder(CaptureKind::screenshot);
    });
    auto *reset = new QPushButton(QStringLiteral("Use Default"));
    reset->setObjectName(i.resetID);
    connect(reset, &QPushButton::clicked, this, [this, slot] { useDefaultFolder(slot); });
    buttons->addWidget(choose);
    buttons->addWidget(reveal);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return group;
}

// Brings the checkbox and the groups in line with AppState, and does nothing when they already
// match.
void SaveLocationSection::refresh()
{
    const SaveLocationPreferences &prefs = m_state.saveLocations();
    const QString screenshots = m_state.screenshotsDirectory();
    const QString recordings = m_state.recordingsDirectory();
    // The folders are compared as well as the preferences, because a resolved folder can differ
    // while the stored preferences stay equal.
    if (m_shown == prefs && m_shownScreenshots == screenshots && m_shownRecordings == recordings) return;
    m_shown = prefs;
    m_shownScreenshots = screenshots;
    m_shownRecordings = recordings;
    {
        // Without the blocker, setChecked() would emit toggled and call setSameFolder(), so merely
        // showing a state would store preferences again.
        const QSignalBlocker block(m_same);
        m_same->setChecked(prefs.useSameFolderForImagesAndRecordings);
    }
    // A group may be rebuilt from inside one of its own button handlers.
    while (QLayoutItem *item = m_groups->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (prefs.useSameFolderForImagesAndRecordings) {
        m_groups->addWidget(folderGroup(SaveFolderSlot::shared));
    } else {
        m_groups->addWidget(folderGroup(SaveFolderSlot::screenshots));
        m_groups->addWidget(folderGroup(SaveFolderSlot::recordings));
    }
}

// Switches between one folder and two. Turning sharing on leaves the separate paths in place and
// fills the shared path only if it is empty.
void SaveLocationSection::setSameFolder(bool same)
{
    SaveLocationPreferences prefs = m_state.saveLocations();
    if (same) {
        prefs.useSameFolderForImagesAndRecordings = true;
        // The screenshots folder wins over the recordings folder: with /a for screenshots and /b
        // for recordings the shared path becomes /a, and with only /b set it becomes /b. With
        // neither set it stays empty.
        if (!prefs.sharedFolderPath)
            prefs.sharedFolderPath = prefs.screenshotsFolderPath ? prefs.screenshotsFolderPath : prefs.recordingsFolderPath;
    } else {
        prefs.useSeparateFolders(m_state.defaultCapturesDirectory());
    }
    // applySaveLocations() is given no preferences, so the new ones have to be stored before it is
    // called.
    m_state.setSaveLocations(prefs);
    m_state.saveFolders().applySaveLocations();
}

// Starts the dialog at the folder now in use for the slot. Cancelling leaves the preferences and
// bookmarks untouched.
void SaveLocationSection::chooseFolder(SaveFolderSlot slot)
{
    const QString current = slot == SaveFolderSlot::recordings ? m_state.recordingsDirectory() : m_state.screenshotsDirectory();
    const auto chosen = m_state.saveFolders().askForSaveFolder(info(slot).prompt, current);
    if (!chosen) return;
    m_state.saveFolders().setSaveFolder(chosen->first, chosen->second, slot);
}

// Clears the path of this slot alone; the other paths and the same-folder choice stay as they
// were.
void SaveLocationSection::useDefaultFolder(SaveFolderSlot slot)
{
    SaveLocationPreferences prefs = m_state.saveLocations();
    switch (slot) {
    case SaveFolderSlot::shared: prefs.sharedFolderPath.reset(); break;
    case SaveFolderSlot::screenshots: prefs.screenshotsFolderPath.reset(); break;
    case SaveFolderSlot::recordings: prefs.recordingsFolderPath.reset(); break;
    }
    m_state.setSaveLocations(prefs);
    // The slot's bookmark has to go along with its path, so that neither still names the old
    // folder when the locations are applied.
    m_state.saveFolders().mutableBookmarks().remove(bookmarkKey(slot));
    m_state.saveFolders().applySaveLocations();
}

// Goes further than useDefaultFolder(): a default-constructed value replaces the same-folder
// choice too, and the bookmarks of the other slots are dropped along with the paths.
void SaveLocationSection::resetAllSaveFolders()
{
    m_state.setSaveLocations(SaveLocationPreferences{});
    m_state.saveFolders().mutableBookmarks().clear();
    m_state.saveFolders().applySaveLocations();
}
