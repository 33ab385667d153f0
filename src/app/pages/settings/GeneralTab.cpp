/*
 * Builds the General settings page and keeps its controls in step with two sources: AppState for
 * behaviour and SettingsView for the theme. A user's change goes from a control's signal into one
 * of those objects. The way back is refresh() for AppState values and refreshTheme() for the two
 * theme pickers. The launch-at-login value also has a slower path: each time the tab is shown the
 * system is asked on another thread, and the answer is stored in AppState. The sections must exist
 * before either refresh runs, because both use the control pointers unchecked.
 */
#include "app/pages/settings/GeneralTab.h"

#include "app/coordinator/AppState.h"
#include "app/coordinator/GeneralPreferences.h"
#include "app/coordinator/LaunchAtLogin.h"
#include "platform/OffGuiThread.h"
#include "app/look/PageStyle.h"
#include "app/pages/settings/SaveLocationSection.h"
#include "app/pages/settings/SettingsForm.h"
#include "app/pages/settings/SettingsView.h"
#include "settings/SegmentedPicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

using namespace pagestyle;

namespace {

// The option whose value equals the stored one; none for a value set elsewhere.
int optionIndex(const double (&values)[3], double value)
{
    // The small tolerance absorbs rounding in a stored double. With the text scales, 1.15 gives
    // index 2, while 1.1 matches nothing and gives -1.
    for (int i = 0; i < 3; ++i)
        if (std::abs(values[i] - value) < 1e-9) return i;
    return -1;
}

}  // namespace

// Both references are kept for the tab's whole life, so the state and the view must outlive it.
GeneralTab::GeneralTab(AppState &state, SettingsView &view, QWidget *parent)
    : QWidget(parent), m_state(state), m_view(view)
{
    setObjectName(QStringLiteral("settingsGeneral"));
    auto *column = settingsform::scrollingColumn(this);
    column->addWidget(appearanceSection());
    column->addWidget(historySection());
    m_saveLocation = new SaveLocationSection(m_state);
    column->addWidget(m_saveLocation);
    column->addWidget(recordingSection());
    column->addStretch(1);

    // Connected after the sections are built, since the slots write to controls that are null
    // until then. The two direct calls below fill in the first values without waiting for a
    // signal.
    connect(&m_state, &AppState::changed, this, &GeneralTab::refresh);
    connect(&m_view, &SettingsView::themeChanged, this, &GeneralTab::refreshTheme);
    refresh();
    refreshTheme();
}

QWidget *GeneralTab::appearanceSection()
{
    auto *box = settingsform::section(QStringLiteral("Appearance"));
    auto *rows = settingsform::rows(box);

    m_textSize = new SegmentedPicker({QStringLiteral("Compact"), QStringLiteral("Default"), QStringLiteral("Large")});
    identify(m_textSize, QStringLiteral("settingsTextSize"));
    // applyTheme takes both theme values at once, so each picker sends its own new value together
    // with the current value of the other. Leaving that out would reset the spacing when the text
    // size changes.
    connect(m_textSize, &SegmentedPicker::currentIndexChanged, this,
            [this](int i) { m_view.applyTheme(kTextScales[i], m_view.theme().density); });
    rows->addLayout(settingsform::labelled(QStringLiteral("Text size"), m_textSize));

    m_density = new SegmentedPicker({QStringLiteral("Tight"), QStringLiteral("Default"), QStringLiteral("Roomy")});
    identify(m_density, QStringLiteral("settingsDensity"));
    connect(m_density, &SegmentedPicker::currentIndexChanged, this,
            [this](int i) { m_view.applyTheme(m_view.theme().textScale, kDensities[i]); });
    rows->addLayout(settingsform::labelled(QStringLiteral("Spacing"), m_density));

    m_showDock = new QCheckBox(QStringLiteral("Show taskbar icon"));
    m_showDock->setObjectName(QStringLiteral("settingsShowDock"));
    // Three steps: the shared state takes the value, the preference is written to the stored
    // defaults, and the change is applied to the running program. Dropping one would leave those
    // three disagreeing.
    connect(m_showDock, &QCheckBox::toggled, this, [this](bool on) {
        m_state.setShowDockIcon(on);
        GeneralPreferences::save(on, m_state.defaults());
        GeneralPreferences::apply(on);
    });
    rows->addWidget(m_showDock);

    m_launchAtLogin = new QCheckBox(QStringLiteral("Launch at login"));
    m_launchAtLogin->setObjectName(QStringLiteral("settingsLaunchAtLogin"));
    // The refresh cannot loop back into this handler, because refresh() blocks the checkbox's
    // signals while it sets the reported value.
    connect(m_launchAtLogin, &QCheckBox::toggled, this, [this](bool on) {
        m_state.applyLaunchAtLogin(on);
        // The system may have said otherwise; the toggle shows what it reports.
        refresh();
    });
    rows->addWidget(m_launchAtLogin);
    return box;
}

QWidget *GeneralTab::historySection()
{
    auto *box = settingsform::section(QStringLiteral("History"));
    auto *rows = settingsform::rows(box);
    m_retention = new QSpinBox;
    m_retention->setObjectName(QStringLiteral("settingsRetention"));
    // Zero is a real setting that means no expiry. It has to stay the minimum, because QSpinBox
    // shows the special value text in place of the number exactly at its minimum.
    m_retention->setRange(0, 365);
    m_retention->setSingleStep(1);
    m_retention->setPrefix(QStringLiteral("Keep "));
    m_retention->setSuffix(QStringLiteral(" days"));
    m_retention->setSpecialValueText(QStringLiteral("Keep forever"));
    // Without this, typing 30 would first report 3, and a retention of three days would be passed
    // on before the second digit arrived.
    m_retention->setKeyboardTracking(false);
    m_retention->setMinimumWidth(160);
    // The note under the box is not touched here; refresh() rewrites it from the stored number of
    // days.
    connect(m_retention, &QSpinBox::valueChanged, this,
            [this](int days) { m_state.historyFlows().setRetentionDays(days); });
    rows->addWidget(m_retention, 0, Qt::AlignLeft);

    m_retentionNote = label(QString(), systemFont(11), ThemePalette::inkMuted());
    m_retentionNote->setObjectName(QStringLiteral("settingsRetentionNote"));
    m_retentionNote->setWordWrap(true);
    rows->addWidget(m_retentionNote);

    auto *cleanUp = new QPushButton(QStringLiteral("Clean Up Now"));
    cleanUp->setObjectName(QStringLiteral("settingsHousekeepingNow"));
    cleanUp->setAccessibleDescription(QStringLiteral("Deletes expired history files, leftover temp files, and unused memory caches"));
    connect(cleanUp, &QPushButton::clicked, this, [this] { m_state.historyFlows().runHousekeeping(true); });
    rows->addWidget(cleanUp, 0, Qt::AlignLeft);
    return box;
}

QWidget *GeneralTab::recordingSection()
{
    auto *box = settingsform::section(QStringLiteral("Recording"));
    auto *rows = settingsform::rows(box);
    m_countdown = new QSpinBox;
    m_countdown->setObjectName(QStringLiteral("settingsRecordingCountdown"));
    // setValue clamps to this range, so a stored countdown of 15 would show as 10. As refresh()
    // blocks signals, showing it does not write the 10 back.
    m_countdown->setRange(0, 10);
    m_countdown->setPrefix(QStringLiteral("Countdown "));
    m_countdown->setSuffix(QStringLiteral("s"));
    m_countdown->setKeyboardTracking(false);
    m_countdown->setMinimumWidth(160);
    connect(m_countdown, &QSpinBox::valueChanged, this, [this](int seconds) {
        // The configuration is stored as a whole, so the handler changes one field of a fresh
        // copy. Starting from a default one would lose the other recording settings.
        RecordingConfig config = m_state.recordingConfig();
        config.countdownSeconds = seconds;
        m_state.setRecordingConfig(config);
    });
    rows->addWidget(m_countdown, 0, Qt::AlignLeft);

    m_showCursor = new QCheckBox(QStringLiteral("Show cursor in recordings"));
    m_showCursor->setObjectName(QStringLiteral("settingsShowCursor"));
    connect(m_showCursor, &QCheckBox::toggled, this, [this](bool on) {
        RecordingConfig config = m_state.recordingConfig();
        config.showCursor = on;
        m_state.setRecordingConfig(config);
    });
    rows->addWidget(m_showCursor);
    return box;
}

// Zero days selects the text for captures that never expire, matching the spin box's special
// value. Any other number gets the text about the Trash, and both end with the same sentence on
// temp files.
QString GeneralTab::retentionNote(int days)
{
    const QString tail = QStringLiteral(" Leftover temp files and sidecar junk are cleaned up automatically.");
    return days == 0 ? QStringLiteral("Captures stay until you delete them.") + tail
                     : QStringLiteral("Captures older than this move to the Trash, so you can still get them back.") + tail;
}

// The login setting can be changed outside the program, so it is asked for again at each showing
// instead of relying on the value read earlier.
void GeneralTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshLaunchAtLogin();
}

void GeneralTab::refreshLaunchAtLogin()
{
    // Only the newest answer counts; one that arrives after the tab is gone is dropped.
    const int query = ++m_launchAtLoginQuery;
    runOffGuiThread(this, [] { return LaunchAtLogin::isLaunchAtLoginEnabled(); }, [this, query](bool enabled) {
        if (query == m_launchAtLoginQuery) m_state.setLaunchAtLogin(enabled);
    });
}

void GeneralTab::refresh()
{
    // Setting a control from code emits the same signals as a user's click. Without the blockers,
    // each refresh would write the values straight back to the state, and the login handler would
    // call refresh() again from inside it. The blockers release at the end of the scope.
    const QSignalBlocker b1(m_showDock), b2(m_launchAtLogin), b3(m_retention), b4(m_countdown), b5(m_showCursor);
    m_showDock->setChecked(m_state.showDockIcon());
    m_launchAtLogin->setChecked(m_state.launchAtLogin());
    const int days = m_state.history().retentionDays;
    m_retention->setValue(days);
    m_retentionNote->setText(retentionNote(days));
    m_countdown->setValue(static_cast<int>(m_state.recordingConfig().countdownSeconds));
    m_showCursor->setChecked(m_state.recordingConfig().showCursor);
}

void GeneralTab::refreshTheme()
{
    // A scale or density set elsewhere that matches no option gives index -1, which stands for no
    // selection.
    m_textSize->setCurrentIndex(optionIndex(kTextScales, m_view.theme().textScale));
    m_density->setCurrentIndex(optionIndex(kDensities, m_view.theme().density));
}
