#pragma once
#include "app/look/ThemeTextRole.h"

#include <QWidget>
#include <utility>
#include <vector>

class AppState;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class WebcamPiPSettingsPanel;

// The recording half of the Capture page: start, cancel, pause, resume and
// stop with the elapsed time, the display hint and Clarity, the recording
// options, the hide-while-recording switch, the extras with the camera
// panel, and the countdown. It only calls the coordinator and redraws when
// the coordinator's state changes.
class RecordingControlsView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingControlsView(AppState &state, QWidget *parent = nullptr);
    void refresh();
    // Sizes the texts after Settings → Text size.
    void applyTextScale();
    // The hide-while-recording switch's help: how to stop with the window
    // hidden, by the shortcut (empty for none) and the tray where one shows.
    static QString hideWhileRecordingHelp(const QString &shortcut, bool trayShown);

private:
    template <typename Edit>
    void edit(Edit change);
    // Shows the camera's refusal under its switch once the answer is in.
    void showCameraAnswer();
    // The text keeps its role's size times the text size.
    void setRole(QWidget *widget, ThemeTextRole role);

    AppState &m_state;
    QWidget *m_prepRow = nullptr;
    QWidget *m_activeRow = nullptr;
    QWidget *m_idleRow = nullptr;
    QLabel *m_timer = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_resume = nullptr;
    QLabel *m_displayHint = nullptr;
    QWidget *m_clarityRow = nullptr;
    QList<QPushButton *> m_qualityButtons;
    QLabel *m_qualityHint = nullptr;
    QCheckBox *m_mic = nullptr, *m_systemAudio = nullptr, *m_cursor = nullptr;
    QCheckBox *m_clicks = nullptr, *m_keys = nullptr, *m_modifiersOnly = nullptr;
    QCheckBox *m_hideUI = nullptr;
    QCheckBox *m_webcam = nullptr, *m_subtitles = nullptr;
    QWidget *m_webcamCard = nullptr;
    // Why the camera couldn't be turned on, under the switch the user just
    // turned: the page's own error line lies far below, out of sight.
    QLabel *m_webcamMessage = nullptr;
    bool m_awaitingCamera = false;
    QSpinBox *m_countdown = nullptr;
    QLabel *m_audioNote = nullptr;
    std::vector<std::pair<QWidget *, ThemeTextRole>> m_roles;
};
