#pragma once
#include <QWidget>

class AppState;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

// Where and how the camera bubble goes: each control edits one camera field
// of the coordinator's recording settings, which are saved when they change.
// Rows appear and disappear with the placement and the background.
class WebcamPiPSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit WebcamPiPSettingsPanel(AppState &state, QWidget *parent = nullptr);
    void refresh();

private:
    template <typename Edit>
    void edit(Edit change);

    AppState &m_state;
    QComboBox *m_placement = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_deferHint = nullptr;
    QWidget *m_positionRows = nullptr;
    QComboBox *m_corner = nullptr;
    QComboBox *m_size = nullptr;
    QComboBox *m_shape = nullptr;
    QComboBox *m_background = nullptr;
    QWidget *m_colorRow = nullptr;
    QLineEdit *m_color = nullptr;
    QWidget *m_blurRow = nullptr;
    QSlider *m_blur = nullptr;
    QCheckBox *m_mirror = nullptr;
    QCheckBox *m_preview = nullptr;
    QSlider *m_opacity = nullptr;
};
