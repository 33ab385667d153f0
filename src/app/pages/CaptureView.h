#pragma once
#include "app/look/ThemeSettings.h"
#include "settings/SectionHelpSheet.h"

#include <QPointer>
#include <QScrollArea>
#include <vector>

class AppState;
#include "app/pages/CaptureHotkeysSheet.h"
class QLabel;
class QPushButton;
class QVBoxLayout;

// The Capture section: still-capture buttons, where files go, the shortcuts
// list and the coordinator's status lines. Every action is the coordinator's.
class CaptureView : public QScrollArea {
    Q_OBJECT
public:
    explicit CaptureView(AppState &state, QWidget *parent = nullptr);

    static std::vector<SectionHelpTopic> helpTopics();
    // Opens the system's screen-recording settings; false where none exists.
    static bool openScreenRecordingSettings();
    // Whether an error text offers the screen-recording settings button.
    static bool errorOffersSettings(const QString &error);

    const ThemeSettings &theme() const { return m_theme; }
    bool showHotkeys() const { return m_hotkeysSheet != nullptr; }
    void setShowHotkeys(bool show);
    bool showHelp() const { return m_helpSheet != nullptr; }
    void setShowHelp(bool show);
    bool screenRecordingGranted() const { return m_screenRecordingGranted; }
    QDialog *helpSheet() const { return m_helpSheet; }
    CaptureHotkeysSheet *hotkeysSheet() const { return m_hotkeysSheet; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void reloadTheme();
    void checkScreenRecording();
    void applyTheme();

    AppState &m_state;
    ThemeSettings m_theme;
    bool m_screenRecordingGranted = true;
    QPointer<QDialog> m_helpSheet;
    QPointer<CaptureHotkeysSheet> m_hotkeysSheet;

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_folderLines = nullptr;
    QVBoxLayout *m_folderLayout = nullptr;
    QLabel *m_inProgress = nullptr;
    QLabel *m_signingDiagnostic = nullptr;
    QLabel *m_permissionDiagnostic = nullptr;
    QLabel *m_notice = nullptr;
    QWidget *m_errorBlock = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_errorSettings = nullptr;
    QString m_shownFolders;
};
