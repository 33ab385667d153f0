/*
 * Lays out the recording controls once, in the constructor, and afterwards shows, hides and fills
 * them from the coordinator's state. The row buttons call the RecordingFlowing object, while most
 * options go through edit(), which stores a changed copy of the whole RecordingConfig. refresh()
 * is the way back: it runs at the end of construction and at AppState::changed, and fills the
 * widgets with their signals blocked so that showing a value doesn't store it again. The webcam
 * switch is the exception, as it turns on after the camera has answered, which showCameraAnswer()
 * picks up during a refresh.
 */
#include "app/pages/RecordingControlsView.h"

#include "app/coordinator/AppState.h"
#include "app/coordinator/RecordingFlowing.h"
#include "app/look/PageStyle.h"
#include "app/pages/WebcamPiPSettingsPanel.h"
#include "app/look/ThemeNotifier.h"
#include "app/look/ThemeSettings.h"
#include "app/look/ThemeTextRole.h"
#include "capture/RecordableDisplay.h"
#include "platform/Displays.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

using namespace pagestyle;

namespace {

struct QualityEntry {
    RecordingQuality quality;
    const char *title;
    const char *description;
    int fps;
};
// The buttons are built in this order and refresh() pairs them with the entries by index, so an
// entry skipped or moved while building the buttons would light the wrong one.
const QualityEntry kQualities[] = {
    {RecordingQuality::economy, "SD (720p)", "Smaller files — up to 720p at 15 fps.", 15},
    {RecordingQuality::balanced, "HD (1080p)", "Clear everyday recording — up to 1080p at 30 fps.", 30},
    {RecordingQuality::high, "Full (native)", "Native display resolution at up to 60 fps.", 60},
};

QPushButton *button(const QString &title, const QString &help, const QString &id, bool prominent)
{
    auto *b = new QPushButton(title);
    identify(b, id);
    b->setToolTip(help);
    if (prominent)
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 5px 14px; }")
                             .arg(ThemePalette::danger().name()));
    return b;
}

// An empty help sets no tooltip here. That suits switches that need none and m_hideUI, whose
// tooltip refresh() writes because it depends on the shortcut and the tray.
QCheckBox *toggle(const QString &title, const QString &help, const QString &id)
{
    auto *c = new QCheckBox(title);
    identify(c, id);
    if (!help.isEmpty()) c->setToolTip(help);
    return c;
}

// Adds just the stretch on the left. The caller adds its widgets and then a second stretch of 1,
// and the two equal stretches centre the contents; without the second one they'd sit at the right
// edge.
QHBoxLayout *centredRow(QWidget *owner, int spacing)
{
    auto *h = new QHBoxLayout(owner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    h->addStretch(1);
    return h;
}

}  // namespace

QString RecordingControlsView::hideWhileRecordingHelp(const QString &shortcut, bool trayShown)
{
    const QString start = QStringLiteral("Hides the main window so it isn’t in the recording. ");
    // Only the ways back that exist on this desktop: a system tray shows
    // the icon; without one a launch of the program brings the window back.
    if (trayShown)
        return start + (shortcut.isEmpty() ? QStringLiteral("Use the system tray icon to stop.")
                                           : QStringLiteral("Use the system tray icon or ") + shortcut + QStringLiteral(" to stop."));
    return start + (shortcut.isEmpty() ? QStringLiteral("Start Vellumark again to bring the window back and stop.")
                                       : QStringLiteral("Use ") + shortcut + QStringLiteral(" to stop."));
}

// Connects AppState::changed after everything is built, because refresh() touches nearly all the
// members and would meet null pointers if it ran earlier.
RecordingControlsView::RecordingControlsView(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("recordingControls"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Asks for the flows at the time of the click rather than keeping the pointer from
    // construction, when there may be none yet. The row buttons test the result, so a click
    // without flows does nothing.
    auto flows = [this] { return m_state.recordingFlows(); };

    // Row 5: the buttons of the current state.
    m_prepRow = new QWidget;
    auto *prep = centredRow(m_prepRow, 10);
    // The state texts keep their size whatever the text size: the row's
    // height doesn't jump while a recording starts.
    auto *starting = label(QStringLiteral("Starting…"), systemFont(14, QFont::DemiBold), ThemePalette::inkMuted());
    starting->setObjectName(QStringLiteral("recordingStarting"));
    keepOwnTextSize(starting);
    auto *cancel = button(QStringLiteral("Cancel"), QStringLiteral("Cancel before recording starts (Esc)"),
                          QStringLiteral("recordingPrepCancel"), false);
    prep->addWidget(starting);
    prep->addWidget(cancel);
    prep->addStretch(1);
    connect(cancel, &QPushButton::clicked, this, [flows] {
        if (auto *f = flows()) f->cancelRecordingPrep();
    });

    m_activeRow = new QWidget;
    auto *active = centredRow(m_activeRow, 10);
    m_timer = label(QStringLiteral("00:00"), systemFont(20, QFont::DemiBold, true), ThemePalette::danger());
    identify(m_timer, QStringLiteral("recordingTimer"));
    keepOwnTextSize(m_timer);
    m_pause = button(QStringLiteral("Pause"), QStringLiteral("Pause the current recording"), QStringLiteral("recordingPause"), false);
    m_resume = button(QStringLiteral("Resume"), QStringLiteral("Resume the paused recording"), QStringLiteral("recordingResume"), false);
    auto *stop = button(QStringLiteral("Stop"), QStringLiteral("Stop and save the recording"), QStringLiteral("recordingStop"), true);
    for (QWidget *w : {static_cast<QWidget *>(m_timer), static_cast<QWidget *>(m_pause), static_cast<QWidget *>(m_resume),
                       static_cast<QWidget *>(stop)})
        active->addWidget(w);
    active->addStretch(1);
    // refresh() shows Pause in the recording phase and Resume in the paused one, so the two are
    // never side by side.
    connect(m_pause, &QPushButton::clicked, this, [flows] {
        if (auto *f = flows()) f->pauseRecording();
    });
    connect(m_resume, &QPushButton::clicked, this, [flows] {
        if (auto *f = flows()) f->resumeRecording();
    });
    connect(stop, &QPushButton::clicked, this, [flows] {
        if (auto *f = flows()) f->stopRecording();
    });

    m_idleRow = new QWidget;
    auto *idle = centredRow(m_idleRow, 10);
    auto *display = button(QStringLiteral("Record Display"),
                           QStringLiteral("Record one or more displays — you’ll choose if several are connected"),
                           QStringLiteral("recordDisplayButton"), true);
    auto *area = button(QStringLiteral("Record Area"), QStringLiteral("Drag a region, then record only that area"),
                        QStringLiteral("recordAreaButton"), false);
    auto *window = button(QStringLiteral("Record Window"), QStringLiteral("Pick a window and record it"),
                          QStringLiteral("recordWindowButton"), false);
    idle->addWidget(display);
    idle->addWidget(area);
    idle->addWidget(window);
    idle->addStretch(1);
    connect(display, &QPushButton::clicked, this, [flows] {
        if (auto *f = flows()) f->startRecording();
    });
    connect(area, &QPushButton::clicked, this, [flows] {
        if (auto *f = flows()) f->recordArea();
    });
    connect(window, &QPushButton::clicked, this, [flows] {
        if (auto *f = flows()) f->recordWindow();
    });
    // The three rows lie one above the other, but refresh() shows exactly one of them. A hidden
    // widget takes no room in the layout, so they act as one row that changes its contents.
    column->addWidget(m_prepRow);
    column->addWidget(m_activeRow);
    column->addWidget(m_idleRow);

    // Row 6: the display hint and Clarity.
    m_displayHint = label(QString(), QFont(), ThemePalette::inkMuted());
    setRole(m_displayHint, ThemeTextRole::footnote);
    identify(m_displayHint, QStringLiteral("recordDisplayCountHint"));
    m_displayHint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_displayHint);
    m_clarityRow = new QWidget;
    auto *clarity = centredRow(m_clarityRow, 10);
    auto *clarityTitle = label(QStringLiteral("Clarity"), QFont(), ThemePalette::inkMuted());
    setRole(clarityTitle, ThemeTextRole::sectionTitle);
    clarity->addWidget(clarityTitle);
    auto *picker = new QWidget;
    identify(picker, QStringLiteral("recordingQualityPicker"));
    picker->setMaximumWidth(360);
    // A control of the platform's, not a text of the page: its choices keep
    // their size, and all three fit its 360 points at every text size.
    keepOwnTextSize(picker);
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto *group = new QButtonGroup(this);
    for (const QualityEntry &q : kQualities) {
        auto *b = new QPushButton(QString::fromUtf8(q.title));
        b->setObjectName(QStringLiteral("recordingQuality-") + rawValue(q.quality));
        b->setCheckable(true);
        group->addButton(b);
        segments->addWidget(b);
        m_qualityButtons << b;
        // Listens to clicked, which setChecked() doesn't send, so refresh() can light a button
        // without touching the frame rate. Choosing “HD (1080p)” stores balanced together with 30
        // fps.
        connect(b, &QPushButton::clicked, this, [this, q] {
            // The preset's frame rate follows the choice; one set elsewhere stays until the next choice.
            edit([&](RecordingConfig &c) {
                c.quality = q.quality;
                c.fps = q.fps;
            });
        });
    }
    clarity->addWidget(picker);
    m_qualityHint = label(QString(), QFont(), ThemePalette::inkMuted());
    setRole(m_qualityHint, ThemeTextRole::footnote);
    // Where the row is narrower than the three together (large text), the
    // description takes a second line rather than pushing the page wide.
    m_qualityHint->setWordWrap(true);
    identify(m_qualityHint, QStringLiteral("recordingQualityHint"));
    clarity->addWidget(m_qualityHint);
    clarity->addStretch(1);
    column->addWidget(m_clarityRow);

    // Rows 7 and 8: options.
    m_mic = toggle(QStringLiteral("Microphone"),
                   QStringLiteral("Records your voice. When both mic and system audio are on, mic is used until mix lands."),
                   QStringLiteral("recordingMicToggle"));
    m_systemAudio = toggle(QStringLiteral("System audio"),
                           QStringLiteral("Records system audio alone. Turn Microphone off to use this."),
                           QStringLiteral("recordingSystemAudioToggle"));
    m_cursor = toggle(QStringLiteral("Show cursor"), QStringLiteral("Include the mouse pointer in the recorded video."),
                      QStringLiteral("recordingCursorToggle"));
    m_clicks = toggle(QStringLiteral("Click highlights"), QString(), QStringLiteral("recordingClicksToggle"));
    m_keys = toggle(QStringLiteral("Keystrokes"),
                    QStringLiteral("HUD appears on screen during record. With “Modifiers only” off, every key you type "
                                   "is shown and recorded — passwords included."),
                    QStringLiteral("recordingKeystrokesToggle"));
    m_modifiersOnly = toggle(QStringLiteral("Modifiers only"), QStringLiteral("On = only Ctrl/Alt/Shift/Super combos. Off = every key."),
                             QStringLiteral("recordingKeystrokesModifiersOnlyToggle"));
    auto *options1 = new QWidget, *options2 = new QWidget;
    auto *o1 = centredRow(options1, 12), *o2 = centredRow(options2, 12);
    for (QCheckBox *c : {m_mic, m_systemAudio, m_cursor}) o1->addWidget(c);
    for (QCheckBox *c : {m_clicks, m_keys, m_modifiersOnly}) o2->addWidget(c);
    o1->addStretch(1);
    o2->addStretch(1);
    column->addWidget(options1);
    // A recording has one sound track: with both switches on, the page
    // says which one it is, where the switches are.
    m_audioNote = label(QStringLiteral("With both on, only the microphone is recorded."), QFont(), ThemePalette::inkMuted());
    identify(m_audioNote, QStringLiteral("recordingAudioNote"));
    m_audioNote->setAlignment(Qt::AlignCenter);
    setRole(m_audioNote, ThemeTextRole::footnote);
    column->addWidget(m_audioNote);
    column->addWidget(options2);
    // Ties a switch to one bool of the config through a pointer to member. toggled also fires when
    // setChecked() changes a box, which is why refresh() blocks the signals. The webcam switch
    // isn't tied this way, as turning it on has to wait for the camera.
    auto bind = [this](QCheckBox *box, bool RecordingConfig::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) { edit([&](RecordingConfig &c) { c.*field = on; }); });
    };
    bind(m_mic, &RecordingConfig::microphoneEnabled);
    bind(m_systemAudio, &RecordingConfig::systemAudioEnabled);
    bind(m_cursor, &RecordingConfig::showCursor);
    bind(m_clicks, &RecordingConfig::highlightClicks);
    bind(m_keys, &RecordingConfig::showKeystrokes);
    bind(m_modifiersOnly, &RecordingConfig::keystrokesModifiersOnly);

    // Row 9.
    m_hideUI = toggle(QStringLiteral("Hide Vellumark while recording"), QString(), QStringLiteral("recordingHideUIToggle"));
    auto *hideRow = new QWidget;
    auto *h = centredRow(hideRow, 10);
    h->addWidget(m_hideUI);
    h->addStretch(1);
    column->addWidget(hideRow);
    // This choice lives in AppState itself and not in RecordingConfig, so it bypasses edit() and
    // goes straight to the setter.
    connect(m_hideUI, &QCheckBox::toggled, &m_state, &AppState::setHideUIWhileRecording);

    // Row 10: extras.
    auto *extrasTitle = label(QStringLiteral("Recording extras"), QFont(), ThemePalette::inkMuted());
    setRole(extrasTitle, ThemeTextRole::sectionTitle);
    column->addWidget(extrasTitle);
    m_webcam = toggle(QStringLiteral("Webcam PiP"), QString(), QStringLiteral("recordingWebcamToggle"));
    m_subtitles = toggle(QStringLiteral("Subtitles"),
                         QStringLiteral("Reminder preference — create captions in the clip editor with Auto captions, "
                                        "Import SRT, or Export audio."),
                         QStringLiteral("recordingSubtitlesToggle"));
    auto *extras = new QWidget;
    auto *e = centredRow(extras, 12);
    e->addWidget(m_webcam);
    e->addWidget(m_subtitles);
    e->addStretch(1);
    column->addWidget(extras);
    m_webcamMessage = label(QString(), QFont(), ThemePalette::danger());
    setRole(m_webcamMessage, ThemeTextRole::footnote);
    identify(m_webcamMessage, QStringLiteral("recordingWebcamMessage"));
    m_webcamMessage->setWordWrap(true);
    m_webcamMessage->hide();
    column->addWidget(m_webcamMessage);
    bind(m_subtitles, &RecordingConfig::subtitlesEnabled);
    // clicked arrives after Qt has flipped the box, and its argument is the new state.
    // setChecked() doesn't send it, so neither refresh() nor the reset below asks for the camera
    // again. Turning off needs no answer and is stored at once.
    connect(m_webcam, &QCheckBox::clicked, this, [this, flows](bool on) {
        m_awaitingCamera = false;
        m_webcamMessage->hide();
        if (!on) {
            edit([](RecordingConfig &c) { c.webcamEnabled = false; });
            return;
        }
        // Stays off until the camera answers. An older error would pass for
        // the answer: the answer replaces it.
        QSignalBlocker block(m_webcam);
        m_webcam->setChecked(false);
        auto *f = flows();
        if (!f) return;
        // The wait and the cleared error have to be in place before the request. If the answer
        // came during the call itself, setting them afterwards would wipe its error or leave a
        // wait open with nothing to end it.
        m_awaitingCamera = true;
        m_state.setLastCaptureError(std::nullopt);
        f->requestCameraForWebcam();
    });
    m_webcamCard = new QFrame;
    identify(m_webcamCard, QStringLiteral("recordingWebcamSettings"));
    // The selector names this one frame. A plain QFrame rule would also reach the labels inside
    // the panel, as QLabel derives from QFrame, and give them the card's background.
    m_webcamCard->setStyleSheet(QStringLiteral("QFrame#recordingWebcamSettings { background: %1; border-radius: 10px; }")
                                    .arg(ThemePalette::surface().name()));
    auto *card = new QVBoxLayout(m_webcamCard);
    card->setContentsMargins(10, 10, 10, 10);
    card->addWidget(new WebcamPiPSettingsPanel(m_state));
    column->addWidget(m_webcamCard);

    // Row 11.
    auto *countdownRow = new QWidget;
    auto *cd = centredRow(countdownRow, 8);
    auto *countdownTitle = label(QStringLiteral("Countdown"), QFont(), ThemePalette::inkMuted());
    setRole(countdownTitle, ThemeTextRole::caption);
    cd->addWidget(countdownTitle);
    m_countdown = new QSpinBox;
    identify(m_countdown, QStringLiteral("recordingCountdownStepper"));
    // Same bounds as the clamp in refresh(). Raised to 20 here alone, a chosen 15 would be stored
    // but jump to 10 at the next refresh.
    m_countdown->setRange(0, 10);
    m_countdown->setSuffix(QStringLiteral("s"));
    m_countdown->setFont(systemFont(12, QFont::Normal, true));
    keepOwnTextSize(m_countdown);
    cd->addWidget(m_countdown);
    cd->addStretch(1);
    column->addWidget(countdownRow);
    connect(m_countdown, &QSpinBox::valueChanged, this,
            [this](int v) { edit([&](RecordingConfig &c) { c.countdownSeconds = v; }); });

    for (QCheckBox *box : {m_mic, m_systemAudio, m_cursor, m_clicks, m_keys, m_modifiersOnly, m_hideUI, m_webcam, m_subtitles})
        setRole(box, ThemeTextRole::caption);

    connect(&m_state, &AppState::changed, this, &RecordingControlsView::refresh);
    // Settings → Text size reaches these texts and the camera panel's too.
    connect(&ThemeNotifier::shared(), &ThemeNotifier::changed, this, &RecordingControlsView::applyTextScale);
    applyTextScale();
    refresh();
}

// Ends the wait that a click on the webcam switch began. An enabled webcam in the config means the
// camera was granted, so the message goes. Otherwise an error counts as the answer just while
// waiting; clearing the flag then keeps later capture errors from replacing the text under the
// switch. With neither, the wait goes on until a later refresh.
void RecordingControlsView::showCameraAnswer()
{
    const RecordingConfig &c = m_state.recordingConfig();
    if (c.webcamEnabled) {
        m_awaitingCamera = false;
        m_webcamMessage->hide();
        return;
    }
    const auto &error = m_state.lastCaptureError();
    if (!m_awaitingCamera || !error) return;
    m_awaitingCamera = false;
    m_webcamMessage->setText(*error);
    m_webcamMessage->show();
    pagestyle::revealWhenLaidOut(m_webcamMessage);
}

// keepOwnTextSize() takes the widget out of the general scaling, since applyTextScale() sets its
// font from the role instead. The list holds bare pointers that are used again at each change of
// text size, so a widget put in here must live as long as the view. The role's font isn't applied
// until the next applyTextScale().
void RecordingControlsView::setRole(QWidget *widget, ThemeTextRole role)
{
    keepOwnTextSize(widget);
    m_roles.emplace_back(widget, role);
}

// Works in two passes: general scaling for the whole tree, the camera panel included, then the
// role fonts at the same scale. The scale is loaded anew at each call, so a changed setting takes
// effect without being kept here.
void RecordingControlsView::applyTextScale()
{
    const double scale = ThemeSettings::load(m_state.defaults()).textScale;
    scaleTexts(this, scale);
    for (const auto &[widget, role] : m_roles) applyThemeFont(*widget, role, scale);
}

// Reads the config at the moment of the change, so fields altered elsewhere since the last refresh
// survive. The body stands in this source file, so the template can be used from here alone.
template <typename Edit>
void RecordingControlsView::edit(Edit change)
{
    RecordingConfig config = m_state.recordingConfig();
    change(config);
    m_state.setRecordingConfig(config);
}

void RecordingControlsView::refresh()
{
    RecordingFlowing *flows = m_state.recordingFlows();
    const RecordingPhase phase = m_state.recordingSession().phase;
    // Preparation outranks the phase: while it's pending, the “Starting…” row shows even if the
    // phase already counts as active. Without flows there's no preparation, and the phase alone
    // decides.
    const bool prep = flows && flows->isRecordingPrepPending();
    const bool active = !prep && isActive(phase);
    m_prepRow->setVisible(prep);
    m_activeRow->setVisible(active);
    m_idleRow->setVisible(!prep && !active);
    m_timer->setText(m_state.recordingTimerLabel());
    m_pause->setVisible(phase == RecordingPhase::recording);
    m_resume->setVisible(phase == RecordingPhase::paused);

    // Looks at the phase alone, so unlike the idle row, the display hint and Clarity can stay
    // during a pending preparation as long as the phase isn't active.
    const bool showSetup = !isActive(phase);
    // Stays 0 without a display provider, which hides the hint just as a single display does:
    // there's nothing to choose from until there are two.
    int displays = 0;
    if (auto provider = m_state.dependencies().displays) displays = int(currentRecordableDisplays(*provider).size());
    m_displayHint->setText(QString::number(displays) +
                           QStringLiteral(" displays — choose which to include (one, several, or all)"));
    m_displayHint->setVisible(showSetup && displays >= 2);
    m_clarityRow->setVisible(showSetup);

    const RecordingConfig &c = m_state.recordingConfig();
    for (int i = 0; i < m_qualityButtons.size(); ++i) {
        QSignalBlocker b(m_qualityButtons[i]);
        // In an exclusive group, unchecking the checked button is ignored; it goes out when
        // another is checked. Going from economy to high, the false for button 0 does nothing and
        // the true for button 2 clears it.
        m_qualityButtons[i]->setChecked(kQualities[i].quality == c.quality);
        if (kQualities[i].quality == c.quality) {
            m_qualityHint->setText(QString::fromUtf8(kQualities[i].description));
            m_qualityButtons[i]->parentWidget()->setToolTip(m_qualityHint->text());
        }
    }
    const std::pair<QCheckBox *, bool> toggles[] = {
        {m_mic, c.microphoneEnabled},     {m_systemAudio, c.systemAudioEnabled}, {m_cursor, c.showCursor},
        {m_clicks, c.highlightClicks},    {m_keys, c.showKeystrokes},           {m_modifiersOnly, c.keystrokesModifiersOnly},
        {m_subtitles, c.subtitlesEnabled}, {m_webcam, c.webcamEnabled},          {m_hideUI, m_state.hideUIWhileRecording()}};
    for (const auto &[box, on] : toggles) {
        // Without the block, a changed box would send toggled and store the config from within
        // this refresh. The webcam box follows the stored value too, so it stays off while the
        // camera's answer is outstanding.
        QSignalBlocker b(box);
        box->setChecked(on);
    }
    m_modifiersOnly->setVisible(c.showKeystrokes);
    m_audioNote->setVisible(c.microphoneEnabled && c.systemAudioEnabled);
    m_webcamCard->setVisible(c.webcamEnabled);
    showCameraAnswer();
    {
        QSignalBlocker b(m_countdown);
        // Clamped as int64_t before the cast, so a huge stored value can't wrap. A stored 25 shows
        // as 10 and -3 as 0, and because the signal is blocked, this display value isn't written
        // back to the config.
        m_countdown->setValue(int(std::clamp<int64_t>(c.countdownSeconds, 0, 10)));
    }
    // Written at each refresh because the shortcut can be changed and a tray can come or go while
    // the page exists.
    m_hideUI->setToolTip(hideWhileRecordingHelp(m_state.shortcutText(HotkeyAction::recordToggle),
                                                QSystemTrayIcon::isSystemTrayAvailable()));
}
