/*
 * Holds the values that pages, menus and flows display, and announces a change through the single
 * signal changed(), which carries no detail, so listeners read the getters again. Most setters go
 * through publish(), which compares before it stores. Setters that touch several fields, or must
 * announce an equal value too, store and emit by themselves. Only the recording configuration is
 * also written to the settings store here.
 */
#include "app/coordinator/PublishedState.h"

#include "hotkeys/HotkeyKeyNames.h"
#include "platform/SettingsStore.h"

PublishedState::PublishedState(std::shared_ptr<SettingsStore> defaults, Places places, QObject *parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_places(std::move(places))
{
}

QString PublishedState::shortcutText(HotkeyAction action) const
{
    const auto binding = m_hotkeys.binding(action);
    // A refusal is looked up by the binding's own id, the key under which
    // setHotkeyUnavailability() keeps it, not by the action.
    if (!binding || !binding->isAssigned() || m_unavailableHotkeyIDs.contains(binding->id)) return {};
    return formatHotkey(binding->keyEquivalent, binding->modifiers);
}

template <typename T>
void PublishedState::publish(T &field, const T &value)
{
    // An equal value ends here, so a slot that sets the same value again can't loop. Otherwise the
    // field is stored before the signal, and a directly connected slot already reads the new
    // value.
    if (field == value) return;
    field = value;
    emit changed();
}

void PublishedState::setSection(AppSection section) { publish(m_section, section); }
void PublishedState::setPermissions(const PermissionsService &permissions) { publish(m_permissions, permissions); }
void PublishedState::setHotkeys(const HotkeyRegistry &registry) { publish(m_hotkeys, registry); }
void PublishedState::setUnavailableHotkeyIDs(const QSet<QString> &ids)
{
    // The new set replaces the old one whole: after ids a and b, a call with only a drops b. A
    // more exact reason kept for a becomes heldElsewhere.
    QHash<QString, HotkeyUnavailability> why;
    for (const QString &id : ids) why.insert(id, {HotkeyRefusal::heldElsewhere, {}});
    setHotkeyUnavailability(why);
}

void PublishedState::setHotkeyUnavailability(const QHash<QString, HotkeyUnavailability> &why)
{
    if (m_hotkeyUnavailability == why) return;
    // Both fields change before the one signal; two publish() calls would let a listener see
    // reasons and ids that disagree.
    m_hotkeyUnavailability = why;
    m_unavailableHotkeyIDs = QSet<QString>(why.keyBegin(), why.keyEnd());
    emit changed();
}
void PublishedState::setDesktopShortcuts(const QList<SystemShortcutCatalog::Shortcut> &list)
{
    publish(m_desktopShortcuts, list);
}
void PublishedState::setHistory(const HistoryStore &history) { publish(m_history, history); }
void PublishedState::setShowDockIcon(bool show) { publish(m_showDockIcon, show); }
void PublishedState::setLaunchAtLogin(bool enabled) { publish(m_launchAtLogin, enabled); }
void PublishedState::setLastCaptureError(const std::optional<QString> &text) { publish(m_lastCaptureError, text); }
void PublishedState::setLastCaptureNotice(const std::optional<QString> &text) { publish(m_lastCaptureNotice, text); }
void PublishedState::setCapturing(bool capturing) { publish(m_isCapturing, capturing); }
void PublishedState::setEditorSessionSource(const std::optional<QString> &path) { publish(m_editorSessionSource, path); }
void PublishedState::setRecordingSession(const RecordingSession &session) { publish(m_recordingSession, session); }
void PublishedState::setRecordingTimerLabel(const QString &label) { publish(m_recordingTimerLabel, label); }
void PublishedState::setHideUIWhileRecording(bool hide) { publish(m_hideUIWhileRecording, hide); }
void PublishedState::setSaveLocations(const SaveLocationPreferences &preferences)
{
    publish(m_saveLocations, preferences);
}
void PublishedState::setPresentingSaveLocationSetup(bool presenting)
{
    publish(m_isPresentingSaveLocationSetup, presenting);
}
void PublishedState::setWindowPeekPreferences(const WindowPeekPreferences &preferences)
{
    publish(m_windowPeekPreferences, preferences);
}

void PublishedState::setClipSessionSource(const std::optional<QString> &path)
{
    // The same path still counts as a change while a rate or duration is kept: after
    // setClipSession(path, 30, 12.5), the first call with that path clears both and emits, and a
    // second one does nothing.
    if (m_clipSessionSource == path && !m_clipSessionFrameRate && !m_clipSessionDuration) return;
    m_clipSessionSource = path;
    m_clipSessionFrameRate.reset();
    m_clipSessionDuration.reset();
    emit changed();
}

void PublishedState::setEditorSession(const QString &path)
{
    m_editorSessionSource = path;
    emit changed();
}

void PublishedState::setClipSession(const QString &path, int frameRate, double durationSeconds)
{
    m_clipSessionSource = path;
    m_clipSessionFrameRate = frameRate;
    m_clipSessionDuration = durationSeconds;
    emit changed();
}

void PublishedState::setPermissionStatus(PermissionKind kind, PermissionStatus status)
{
    // Edited as a copy, because publish() needs the old value to compare with; a change made in
    // place would never be announced.
    PermissionsService next = m_permissions;
    next.statuses[kind] = status;
    publish(m_permissions, next);
}

void PublishedState::setRecordingConfig(const RecordingConfig &config)
{
    // Copied first, since publish() overwrites the field. changed() goes out before the save, so a
    // directly connected slot reading the settings store still finds the earlier values.
    const RecordingConfig old = m_recordingConfig;
    publish(m_recordingConfig, config);
    persistRecordingConfig(old);
}

void PublishedState::persistRecordingConfig(const RecordingConfig &old)
{
    if (m_recordingConfig == old) return;
    m_recordingConfig.save(*m_defaults);
}

QString PublishedState::capturesDirectory(CaptureKind kind) const
{
    if (m_places.forcedCapturesDirectory) return *m_places.forcedCapturesDirectory;
    return m_saveLocations.folderURL(kind, m_places.defaultCapturesDirectory);
}
