/*
 * Builds the legend and the row of trim and cut buttons, and keeps them in step with the editor
 * model. Data runs one way: a click calls a model method and sets nothing here itself, while
 * refresh() reads the model and sets the texts, the visibility and the cuts menu. The constructor
 * calls refresh() once; after that it has to be called from outside whenever the project, the
 * playhead or the export state changes, or the row goes stale.
 */
#include "clipeditor/ClipTrimControls.h"

#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipTimelineView.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The id doubles as the accessible name. Times get the system's fixed-width font, so a label
// doesn't shift as its digits change.
QLabel *smallLabel(const QString &id, const QColor &colour, bool monospaced, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(id);
    l->setAccessibleName(id);
    l->setTextFormat(Qt::PlainText);
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : l->font();
    f.setPointSizeF(10);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

QPushButton *smallButton(const QString &text, const QString &id, const QString &help, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(id);
    b->setAccessibleName(id);
    b->setToolTip(help);
    QFont f = b->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    b->setFont(f);
    return b;
}

// A count of 1 gives "1 cut", 3 gives "3 cuts".
QString cutsMenuTitle(size_t count)
{
    return QStringLiteral("%1 cut%2").arg(qlonglong(count)).arg(count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

ClipTrimControls::ClipTrimControls(ClipEditorModel &model, const SettingsColors &colors, const QColor &danger, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(6);
    m_in = smallLabel(QStringLiteral("clipTrimInTime"), colors.inkMuted, true, this);
    m_legend = smallLabel(QStringLiteral("clipTrimLegend"), colors.inkMuted, false, this);
    m_legend->setAlignment(Qt::AlignCenter);
    m_out = smallLabel(QStringLiteral("clipTrimOutTime"), colors.inkMuted, true, this);
    legend->addWidget(m_in);
    legend->addWidget(m_legend, 1);
    legend->addWidget(m_out);
    column->addLayout(legend);

    // The buttons share a container of their own so that refresh() can disable the whole row with
    // one call during an export, without greying out the times above.
    m_buttons = new QWidget(this);
    m_buttons->setObjectName(QStringLiteral("clipTrimCutControls"));
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto *setStart = smallButton(QStringLiteral("Start from here"), QStringLiteral("clipSetStart"),
                                 QStringLiteral("Cut away everything before the playhead — shown in red"), m_buttons);
    connect(setStart, &QPushButton::clicked, this, [this] { m_model.setTrimStartAtPlayhead(); });
    row->addWidget(setStart);
    auto *setEnd = smallButton(QStringLiteral("End here"), QStringLiteral("clipSetEnd"),
                               QStringLiteral("Cut away everything after the playhead — shown in red"), m_buttons);
    connect(setEnd, &QPushButton::clicked, this, [this] { m_model.setTrimEndAtPlayhead(); });
    row->addWidget(setEnd);

    auto *rule = new QFrame(m_buttons);
    rule->setFrameShape(QFrame::VLine);
    rule->setFixedHeight(18);
    row->addWidget(rule);

    // One identifier for both faces of the scissors button: planting and
    // cancelling never show together.
    m_cutStart = smallButton(QString(), QStringLiteral("clipCutStart"), QString(), m_buttons);
    m_scissors = ClipTimelineView::scissorsIcon(colors.ink);
    // Decides by the model's mark at the time of the click, not by the button's text, so a stale
    // label doesn't pick the action.
    connect(m_cutStart, &QPushButton::clicked, this, [this] {
        if (m_model.project().pendingCutStart) m_model.cancelCutMark();
        else m_model.plantCutMark();
    });
    row->addWidget(m_cutStart);
    m_cutEnd = smallButton(QStringLiteral("Cut till here"), QStringLiteral("clipCutEnd"),
                           QStringLiteral("Remove from the scissors mark to the playhead"), m_buttons);
    // name() gives the colour as #rrggbb, so any transparency in danger is dropped.
    m_cutEnd->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; padding: 3px 10px; }")
                                .arg(danger.name()));
    m_cutEnd->setIcon(ClipTimelineView::scissorsIcon(Qt::white));
    connect(m_cutEnd, &QPushButton::clicked, this, [this] { m_model.cutTillPlayhead(); });
    row->addWidget(m_cutEnd);
    m_removeCut = smallButton(QStringLiteral("Remove cut"), QStringLiteral("clipRemoveCut"),
                              QStringLiteral("Remove the middle cut under the playhead"), m_buttons);
    connect(m_removeCut, &QPushButton::clicked, this, [this] { m_model.removeCutAtPlayhead(); });
    row->addWidget(m_removeCut);

    m_cutsMenu = new QToolButton(m_buttons);
    m_cutsMenu->setObjectName(QStringLiteral("clipCutsMenu"));
    m_cutsMenu->setAccessibleName(QStringLiteral("clipCutsMenu"));
    m_cutsMenu->setToolTip(QStringLiteral("Remove individual middle cuts"));
    m_cutsMenu->setPopupMode(QToolButton::InstantPopup);
    // setMenu() takes no ownership, so the tool button is made the menu's parent. refresh() uses
    // this menu without a null check, so it must exist before the call at the end.
    m_cutsMenu->setMenu(new QMenu(m_cutsMenu));
    row->addWidget(m_cutsMenu);

    auto *reset = smallButton(QStringLiteral("Reset"), QStringLiteral("clipResetTrim"),
                              QStringLiteral("Restore the full clip and clear all cuts"), m_buttons);
    connect(reset, &QPushButton::clicked, this, [this] { m_model.resetTrimAndCuts(); });
    row->addWidget(reset);
    row->addStretch(1);
    column->addWidget(m_buttons);
    refresh();
}

void ClipTrimControls::refresh()
{
    const ClipProject &p = m_model.project();
    m_in->setText(formatClipTime(p.trimIn));
    m_out->setText(formatClipTime(p.trimOut));
    m_legend->setText(m_model.trimLegendText());
    m_buttons->setEnabled(!m_model.isExporting());

    const bool marked = p.pendingCutStart.has_value();
    m_cutStart->setText(marked ? QStringLiteral("Cancel cut") : QStringLiteral("Start cut"));
    m_cutStart->setIcon(marked ? QIcon() : m_scissors);
    m_cutStart->setToolTip(marked ? QStringLiteral("Clear the pending scissors mark")
                                  : QStringLiteral("Plant a scissors mark; then move the playhead and Cut till here"));
    m_cutEnd->setVisible(marked);
    // Depends on the playhead, so moving that alone calls for a refresh too.
    m_removeCut->setVisible(p.cutoutAt(m_model.playhead()).has_value());

    m_cutsMenu->setVisible(!p.cutouts.empty());
    m_cutsMenu->setText(cutsMenuTitle(p.cutouts.size()));
    // Leaves the method when the cuts are unchanged, so updates that must happen each time belong
    // above this line. The list starts out empty like the menu, so a project without cuts builds
    // nothing.
    if (p.cutouts == m_listedCuts) return;
    m_listedCuts = p.cutouts;
    QMenu *menu = m_cutsMenu->menu();
    // clear() deletes the actions the menu owns, and their connections go with them.
    menu->clear();
    for (const ClipCutout &cut : p.cutouts) {
        QAction *item = menu->addAction(QStringLiteral("Remove %1–%2").arg(formatClipTime(cut.start), formatClipTime(cut.end)));
        item->setObjectName(QStringLiteral("clipRemoveCutItem"));
        // The cut is captured by value: the handler runs after this loop is over, when the model's
        // list may have changed and a reference could dangle.
        connect(item, &QAction::triggered, this, [this, cut] { m_model.removeCut(cut); });
    }
}
