#pragma once
#include <QWidget>

class ClipEditorModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The camera bubble's controls under the clip editor's preview: each shows
// the value in effect at the playhead and writes a keyframe there.
class ClipPiPSettingsPanel : public QWidget {
    Q_OBJECT
public:
    ClipPiPSettingsPanel(ClipEditorModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    ClipEditorModel &m_model;
    QComboBox *m_corner = nullptr;
    QComboBox *m_size = nullptr;
    QComboBox *m_shape = nullptr;
    QComboBox *m_background = nullptr;
    QPushButton *m_remove = nullptr;
    QSpinBox *m_border = nullptr;
    QComboBox *m_borderStyle = nullptr;
    QWidget *m_colorRow = nullptr;
    QLineEdit *m_color = nullptr;
    QCheckBox *m_mirror = nullptr;
    QCheckBox *m_hidden = nullptr;
    bool m_refreshing = false;
};
