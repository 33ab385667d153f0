#pragma once
#include <QWidget>

class AppState;
namespace WebcamPiPCompositor {
struct TreatmentSupport;
}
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the treatments can run is found out (on a worker) the first
    // time the background picker is used, not before: it opens the media
    // module, which the program leaves closed until a feature needs it.
    void checkTreatments();
    void showTreatmentSupport(const WebcamPiPCompositor::TreatmentSupport &support);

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
    QLabel *m_backgroundWhyNot = nullptr;
    bool m_treatmentsChecked = false;
    QWidget *m_colorRow = nullptr;
    QLineEdit *m_color = nullptr;
    QWidget *m_blurRow = nullptr;
    QSlider *m_blur = nullptr;
    QCheckBox *m_mirror = nullptr;
    QCheckBox *m_preview = nullptr;
    QSlider *m_opacity = nullptr;
};
