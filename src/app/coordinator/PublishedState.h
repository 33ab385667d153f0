#pragma once
#include "app/coordinator/PermissionsService.h"
#include "app/coordinator/AppSection.h"
#include "capture/CaptureKind.h"
#include "shared/FilenameTemplate.h"
#include "capture/SaveLocationPreferences.h"
#include "history/HistoryStore.h"
#include "hotkeys/HotkeyRegistry.h"
#include "hotkeys/HotkeyUnavailability.h"
#include "hotkeys/SystemShortcutCatalog.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingSession.h"
#include "switcher/WindowPeekPreferences.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class SettingsStore;

// What every page, menu and flow reads: the application's published state
// and the fixed places it works in. Each setter publishes only a change, and
// changed() follows every change. GUI thread only.
class PublishedState : public QObject {
    Q_OBJECT
public:
    struct Places {
        QString libraryRoot;
        QString historyURL;
        QString defaultCapturesDirectory;
        std::optional<QString> forcedCapturesDirectory;  // overrides every save-folder setting
    };
    PublishedState(std::shared_ptr<SettingsStore> defaults, Places places, QObject *parent = nullptr);

    AppSection section() const { return m_section; }
    void setSection(AppSection section);
    const PermissionsService &permissions() const { return m_permissions; }
    void setPermissions(const PermissionsService &permissions);
    void setPermissionStatus(PermissionKind kind, PermissionStatus status);
    const HotkeyRegistry &hotkeys() const { return m_hotkeys; }
    void setHotkeys(const HotkeyRegistry &registry);
    const QSet<QString> &unavailableHotkeyIDs() const { return m_unavailableHotkeyIDs; }
    // Bindings refused by another program, with no other reason known.
    void setUnavailableHotkeyIDs(const QSet<QString> &ids);
    // Why each unavailable binding is: the ids become unavailableHotkeyIDs.
    const QHash<QString, HotkeyUnavailability> &hotkeyUnavailability() const { return m_hotkeyUnavailability; }
    void setHotkeyUnavailability(const QHash<QString, HotkeyUnavailability> &why);
    // The shortcut to advertise for an action ("Shift+Super+1"): its
    // combination only while the program really holds it, nothing when no key
    // is bound or its registration was refused (the window manager or another
    // program keeps that combination).
    QString shortcutText(HotkeyAction action) const;
    // The desktop's own shortcuts, which a binding must not take.
    const QList<SystemShortcutCatalog::Shortcut> &desktopShortcuts() const { return m_desktopShortcuts; }
    void setDesktopShortcuts(const QList<SystemShortcutCatalog::Shortcut> &list);
    const HistoryStore &history() const { return m_history; }
    void setHistory(const HistoryStore &history);
    bool showDockIcon() const { return m_showDockIcon; }
    void setShowDockIcon(bool show);
    bool launchAtLogin() const { return m_launchAtLogin; }
    // What the system reports now, registered elsewhere or not; stores nothing.
    void setLaunchAtLogin(bool enabled);
    const std::optional<QString> &lastCaptureError() const { return m_lastCaptureError; }
    void setLastCaptureError(const std::optional<QString> &text);
    const std::optional<QString> &lastCaptureNotice() const { return m_lastCaptureNotice; }
    void setLastCaptureNotice(const std::optional<QString> &text);
    bool isCapturing() const { return m_isCapturing; }
    void setCapturing(bool capturing);
    const FilenameTemplate &screenshotTemplate() const { return m_screenshotTemplate; }
    const FilenameTemplate &recordingTemplate() const { return m_recordingTemplate; }
    // The files open in the image and clip editors (their sessions' sources).
    const std::optional<QString> &editorSessionSource() const { return m_editorSessionSource; }
    void setEditorSessionSource(const std::optional<QString> &path);
    // Opens an image session on the file; pages redraw even for the same file.
    void setEditorSession(const QString &path);
    const std::optional<QString> &clipSessionSource() const { return m_clipSessionSource; }
    // A source set without them leaves the clip editor to read them itself.
    void setClipSessionSource(const std::optional<QString> &path);
    // Opens a clip session with its output frame rate and duration in seconds.
    void setClipSession(const QString &path, int frameRate, double durationSeconds);
    std::optional<int> clipSessionFrameRate() const { return m_clipSessionFrameRate; }
    std::optional<double> clipSessionDuration() const { return m_clipSessionDuration; }
    const RecordingSession &recordingSession() const { return m_recordingSession; }
    void setRecordingSession(const RecordingSession &session);
    const QString &recordingTimerLabel() const { return m_recordingTimerLabel; }
    void setRecordingTimerLabel(const QString &label);
    const RecordingConfig &recordingConfig() const { return m_recordingConfig; }
    // Publishes and stores a changed configuration.
    void setRecordingConfig(const RecordingConfig &config);
    void persistRecordingConfig(const RecordingConfig &old);
    bool hideUIWhileRecording() const { return m_hideUIWhileRecording; }
    void setHideUIWhileRecording(bool hide);
    // State kept by the recording flows changed; pages and menus redraw.
    void notifyRecordingStateChanged() { emit changed(); }
    const SaveLocationPreferences &saveLocations() const { return m_saveLocations; }
    void setSaveLocations(const SaveLocationPreferences &preferences);
    bool isPresentingSaveLocationSetup() const { return m_isPresentingSaveLocationSetup; }
    void setPresentingSaveLocationSetup(bool presenting);
    // The switcher's settings; the switcher reads them each time it opens.
    const WindowPeekPreferences &windowPeekPreferences() const { return m_windowPeekPreferences; }
    void setWindowPeekPreferences(const WindowPeekPreferences &preferences);

    const QString &historyURL() const { return m_places.historyURL; }
    const QString &libraryRoot() const { return m_places.libraryRoot; }
    const QString &defaultCapturesDirectory() const { return m_places.defaultCapturesDirectory; }
    const std::optional<QString> &forcedCapturesDirectory() const { return m_places.forcedCapturesDirectory; }
    QString capturesDirectory(CaptureKind kind) const;
    QString screenshotsDirectory() const { return capturesDirectory(CaptureKind::screenshot); }
    QString recordingsDirectory() const { return capturesDirectory(CaptureKind::recording); }
    SettingsStore &defaults() { return *m_defaults; }

signals:
    void changed();
    // The open-history hot key, an opened editor or a later launch asks for
    // the main window in front.
    void activationRequested();
    // A still capture ended: saved (path) or failed (error set).
    void captureFinished(const std::optional<QString> &path);
    void hotkeysRegistered();

private:
    template <typename T>
    void publish(T &field, const T &value);

    std::shared_ptr<SettingsStore> m_defaults;
    Places m_places;
    AppSection m_section = AppSection::history;
    PermissionsService m_permissions;
    HotkeyRegistry m_hotkeys;
    QSet<QString> m_unavailableHotkeyIDs;
    QHash<QString, HotkeyUnavailability> m_hotkeyUnavailability;
    QList<SystemShortcutCatalog::Shortcut> m_desktopShortcuts;
    HistoryStore m_history;
    bool m_showDockIcon = true;
    bool m_launchAtLogin = false;
    std::optional<QString> m_lastCaptureError;
    std::optional<QString> m_lastCaptureNotice;
    bool m_isCapturing = false;
    FilenameTemplate m_screenshotTemplate{kScreenshotPattern};
    FilenameTemplate m_recordingTemplate{kRecordingPattern};
    std::optional<QString> m_editorSessionSource;
    std::optional<QString> m_clipSessionSource;
    std::optional<int> m_clipSessionFrameRate;
    std::optional<double> m_clipSessionDuration;
    RecordingSession m_recordingSession;
    RecordingConfig m_recordingConfig;
    QString m_recordingTimerLabel = QStringLiteral("00:00");
    bool m_hideUIWhileRecording = true;
    SaveLocationPreferences m_saveLocations;
    bool m_isPresentingSaveLocationSetup = false;
    WindowPeekPreferences m_windowPeekPreferences;
};
