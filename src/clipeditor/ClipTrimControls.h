#pragma once
#include "shared/ClipCutout.h"
#include "settings/SettingsColors.h"

#include <QIcon>
#include <vector>

#include <QWidget>

class ClipEditorModel;
class QLabel;
class QPushButton;
class QToolButton;

// The legend row and the trim and cut buttons under the clip timeline. Every
// button acts on the playhead through the editor model.
class ClipTrimControls : public QWidget {
    Q_OBJECT
public:
    ClipTrimControls(ClipEditorModel &model, const SettingsColors &colors, const QColor &danger, QWidget *parent = nullptr);

    void refresh();

private:
    ClipEditorModel &m_model;
    QLabel *m_in = nullptr;
    QLabel *m_legend = nullptr;
    QLabel *m_out = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_cutStart = nullptr;
    QPushButton *m_cutEnd = nullptr;
    QPushButton *m_removeCut = nullptr;
    QToolButton *m_cutsMenu = nullptr;
    QIcon m_scissors;
    // What the cuts menu lists now: it is rebuilt only when the cuts change.
    std::vector<ClipCutout> m_listedCuts;
};
