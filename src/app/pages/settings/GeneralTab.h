#pragma once
#include <QWidget>

class AppState;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class SaveLocationSection;
class SegmentedPicker;
class SettingsView;

// The General tab: Appearance, History, Save location and Recording.
class GeneralTab : public QWidget {
    Q_OBJECT
public:
    GeneralTab(AppState &state, SettingsView &view, QWidget *parent = nullptr);

    // The picker options and the values they store.
    static constexpr double kTextScales[] = {0.9, 1.0, 1.15};
    static constexpr double kDensities[] = {0.85, 1.0, 1.2};

    static QString retentionNote(int days);
    // Asks the system whether the application opens at login, off the GUI thread.
    void refreshLaunchAtLogin();

    SaveLocationSection *saveLocation() const { return m_saveLocation; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *appearanceSection();
    QWidget *historySection();
    QWidget *recordingSection();
    void refresh();
    void refreshTheme();

    AppState &m_state;
    SettingsView &m_view;
    SegmentedPicker *m_textSize = nullptr;
    SegmentedPicker *m_density = nullptr;
    QCheckBox *m_showDock = nullptr;
    QCheckBox *m_launchAtLogin = nullptr;
    QSpinBox *m_retention = nullptr;
    QLabel *m_retentionNote = nullptr;
    SaveLocationSection *m_saveLocation = nullptr;
    QSpinBox *m_countdown = nullptr;
    QCheckBox *m_showCursor = nullptr;
    int m_launchAtLoginQuery = 0;
};
