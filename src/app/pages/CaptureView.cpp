/*
 * Builds the Capture page once, in the constructor, and afterwards keeps its changing parts in
 * step with AppState. Button presses go to the state or to its flows, and results come back
 * through AppState::changed, which runs refresh() to copy folders, permission, notice and error
 * into the widgets. Theme changes take a second path through reloadTheme(), which loads the
 * settings and sets the fonts again. Showing the page or returning to the application also asks
 * for the permissions anew. The two sheets live outside this cycle: a guarded pointer to each one
 * doubles as its open or closed state.
 */
#include "app/pages/CaptureView.h"

#include "app/coordinator/AppState.h"
#include "app/look/ThemeNotifier.h"
#include "app/look/ThemePalette.h"
#include "app/look/ThemeTextRole.h"
#include "app/pages/CaptureHotkeysSheet.h"
#include "app/look/PageStyle.h"
#include "app/pages/RecordingControlsView.h"
#include "capture/SaveLocationPreferences.h"
#include "grantwell/PermissionSettingsPane.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

// The list is built anew on each call and needs no view, so the texts can be read without a page.
// setShowHelp() hands it to the help sheet.
std::vector<SectionHelpTopic> CaptureView::helpTopics()
{
    return {
        {QStringLiteral("Screenshots"),
         QStringLiteral("Capture Area, Fullscreen, or Window. Area and Window show an overlay first.")},
        {QStringLiteral("Record Display"),
         QStringLiteral("With more than one monitor, you’ll choose which screens to include — one, several, or all. "
                        "Each selected display becomes its own video file.")},
        {QStringLiteral("Clarity"),
         QStringLiteral("Pick SD, HD, or Full before you record. SD/HD cap resolution; Full keeps native pixels. FPS "
                        "and bitrate follow the preset.")},
        {QStringLiteral("Audio & overlays"),
         QStringLiteral("Microphone, system audio, cursor, click highlights, and keystrokes are optional.")},
    };
}

bool CaptureView::openScreenRecordingSettings()
{
    // The result is passed through so that the button's handler in the constructor can turn a
    // false into a notice.
    return permissionpane::open(PermissionSettingsPane::screenRecording);
}

// The decision rests on the wording of the message, not on an error code. "screen recording is
// off" matches through the first test whatever its case, while "Disk full" matches neither.
// Rewording an error so that both phrases are gone also takes its settings button away.
bool CaptureView::errorOffersSettings(const QString &error)
{
    return error.contains(QStringLiteral("Screen Recording"), Qt::CaseInsensitive) ||
           error.contains(QStringLiteral("ad-hoc"), Qt::CaseInsensitive);
}

namespace {

// The button is returned without a parent; adding it to a layout installed on a widget gives it
// its owner. The id goes through identify(), the help text becomes the tooltip.
QPushButton *captureButton(const QString &title, const QString &help, const QString &id, bool prominent)
{
    auto *b = new QPushButton(title);
    identify(b, id);
    b->setToolTip(help);
    if (prominent) {
        b->setDefault(false);
        // The pressed colour is derived from the accent: darker(120) divides its brightness by
        // 1.2, so a value of 240 becomes 200. Both colours are fixed into the sheet at this point.
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                        "padding: 5px 14px; } QPushButton:pressed { background: %2; }")
                             .arg(ThemePalette::accent().name(), ThemePalette::accent().darker(120).name()));
    }
    return b;
}

}  // namespace

// The state is held by reference and has to outlive the view. Widgets are made here once; what
// they show is left to refresh(), so the labels for notices and errors start out empty.
CaptureView::CaptureView(AppState &state, QWidget *parent) : QScrollArea(parent), m_state(state)
{
    identify(this, QStringLiteral("captureView"));
    // The content widget follows the viewport's width, which is what lets the word-wrapped labels
    // below break their lines to fit the page.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setBackground(this, ThemePalette::canvas());

    auto *content = new QWidget;
    setBackground(content, ThemePalette::canvas());
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // Header.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    m_title = label(QStringLiteral("Capture"), QFont(), ThemePalette::ink());
    m_title->setObjectName(QStringLiteral("captureTitle"));
    m_subtitle = label(QStringLiteral("Screenshots and screen recordings. Area and window modes show a selection "
                                      "overlay first, then a countdown."),
                       QFont(), ThemePalette::inkMuted());
    m_subtitle->setObjectName(QStringLiteral("captureSubtitle"));
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto *help = new SectionHelpButton(QStringLiteral("captureHelpButton"));
    // The press goes through setShowHelp(), so it has no effect while a help sheet already exists.
    connect(help, &QPushButton::clicked, this, [this] { setShowHelp(true); });
    header->addWidget(help, 0, Qt::AlignTop);
    column->addLayout(header);

    // Still-capture buttons: never disabled; the coordinator decides what a press does.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *area = captureButton(QStringLiteral("Capture Area"), QStringLiteral("Drag a rectangle to capture part of the screen"),
                               QStringLiteral("captureAreaButton"), true);
    auto *full = captureButton(QStringLiteral("Fullscreen"), QStringLiteral("Capture every pixel on the main display"),
                               QStringLiteral("captureFullscreenButton"), false);
    auto *window = captureButton(QStringLiteral("Window"), QStringLiteral("Choose a window to capture"),
                                 QStringLiteral("captureWindowButton"), false);
    // The three buttons are wired straight to the still-capture flows, with no slot of the view in
    // between. Whatever a press leads to reaches the page again through refresh().
    connect(area, &QPushButton::clicked, &m_state.stillCapture(), &StillCaptureFlows::captureArea);
    connect(full, &QPushButton::clicked, &m_state.stillCapture(), &StillCaptureFlows::captureFullscreen);
    connect(window, &QPushButton::clicked, &m_state.stillCapture(), &StillCaptureFlows::captureWindow);
    buttons->addWidget(area);
    buttons->addWidget(full);
    buttons->addWidget(window);
    buttons->addStretch(1);
    column->addLayout(buttons);

    column->addWidget(divider(ThemePalette::hairline()));
    auto *recording = label(QStringLiteral("Recording"), systemFont(16, QFont::DemiBold), ThemePalette::ink());
    recording->setObjectName(QStringLiteral("captureRecordingHeading"));
    column->addWidget(recording);
    column->addWidget(new RecordingControlsView(m_state));

    // Saved-to card.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("captureSavedToCard"));
    // The selector names the card's object name, so background and border stay off the labels and
    // buttons inside it. The border colour is written with its alpha (HexArgb); a plain name()
    // would drop it and draw the hairline opaque.
    card->setStyleSheet(QStringLiteral("QFrame#captureSavedToCard { background: %1; border: 1px solid %2; "
                                       "border-radius: 10px; }")
                            .arg(ThemePalette::surface().name(), ThemePalette::hairline().name(QColor::HexArgb)));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    cardColumn->setSpacing(6);
    cardColumn->addWidget(label(QStringLiteral("Saved to"), systemFont(11, QFont::DemiBold), ThemePalette::inkMuted()));
    // An empty holder whose labels come and go in refresh(). It must exist before applyTheme() and
    // refresh() run at the end of the constructor, since both reach into it.
    m_folderLines = new QWidget;
    m_folderLayout = new QVBoxLayout(m_folderLines);
    m_folderLayout->setContentsMargins(0, 0, 0, 0);
    m_folderLayout->setSpacing(6);
    cardColumn->addWidget(m_folderLines);
    auto *cardButtons = new QHBoxLayout;
    cardButtons->setSpacing(10);
    auto *openHistory = captureButton(QStringLiteral("Open History"), QStringLiteral("Jump to History to browse captures"),
                                      QStringLiteral("openHistoryFromCapture"), false);
    auto *reveal = captureButton(QStringLiteral("Show in Folder"), QStringLiteral("Show the captures folder in the file manager"),
                                 QStringLiteral("revealCapturesFolder"), false);
    auto *shortcuts = captureButton(QStringLiteral("Keyboard shortcuts"), QStringLiteral("List capture and recording hotkeys"),
                                    QStringLiteral("captureHotkeysButton"), false);
    connect(openHistory, &QPushButton::clicked, this, [this] { m_state.setSection(AppSection::history); });
    connect(reveal, &QPushButton::clicked, &m_state.saveFolders(), &SaveFolderFlows::openSaveFolders);
    connect(shortcuts, &QPushButton::clicked, this, [this] { setShowHotkeys(true); });
    cardButtons->addWidget(openHistory);
    cardButtons->addWidget(reveal);
    cardButtons->addWidget(shortcuts);
    cardButtons->addStretch(1);
    cardColumn->addLayout(cardButtons);
    column->addWidget(card);

    // Foot rows.
    QFont caption = systemFont(QFont().pointSizeF() - 1);
    // The text of this row is constant; refresh() just switches its visibility.
    m_inProgress = label(QStringLiteral("Capturing…"), caption, ThemePalette::inkMuted());
    m_inProgress->setObjectName(QStringLiteral("captureInProgress"));
    // This row and the permission row below receive the same text in refresh() and differ in
    // colour. At most one of them is shown at a time.
    m_signingDiagnostic = label(QString(), caption, ThemePalette::danger());
    m_signingDiagnostic->setObjectName(QStringLiteral("captureSigningDiagnostic"));
    m_signingDiagnostic->setWordWrap(true);
    m_permissionDiagnostic = label(QString(), caption, ThemePalette::inkMuted());
    m_permissionDiagnostic->setObjectName(QStringLiteral("capturePermissionDiagnostic"));
    m_permissionDiagnostic->setWordWrap(true);
    m_notice = label(QString(), caption, ThemePalette::accent());
    m_notice->setObjectName(QStringLiteral("captureNotice"));
    m_notice->setWordWrap(true);
    // Message and settings button share one holder, so hiding the holder hides both and leaves no
    // gap from the inner spacing.
    m_errorBlock = new QWidget;
    auto *errorColumn = new QVBoxLayout(m_errorBlock);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(8);
    m_error = label(QString(), caption, ThemePalette::danger());
    m_error->setObjectName(QStringLiteral("captureError"));
    m_error->setWordWrap(true);
    m_errorSettings = new QPushButton(QStringLiteral("Open Screen Recording Settings"));
    identify(m_errorSettings, QStringLiteral("openScreenRecordingSettings"));
    connect(m_errorSettings, &QPushButton::clicked, this, [this] {
        // The failure text is put into the state, not into m_notice. refresh() copies that label
        // from the state and would overwrite anything set on it directly.
        if (!openScreenRecordingSettings())
            m_state.setLastCaptureNotice(permissionpane::notAvailableText(PermissionSettingsPane::screenRecording));
    });
    errorColumn->addWidget(m_error);
    errorColumn->addWidget(m_errorSettings, 0, Qt::AlignLeft);
    // The casts give the list one element type; labels and a plain widget mixed would not deduce.
    // The order here is the order on the page.
    for (QWidget *w : {static_cast<QWidget *>(m_inProgress), static_cast<QWidget *>(m_signingDiagnostic),
                       static_cast<QWidget *>(m_permissionDiagnostic), static_cast<QWidget *>(m_notice), m_errorBlock})
        column->addWidget(w);
    column->addStretch(1);
    // The scroll area takes ownership of the content, and with it of all the widgets laid out
    // above.
    setWidget(content);

    // These connections name the view as receiver or context, so Qt drops them when the view is
    // destroyed and no late signal reaches a dead page.
    connect(&m_state, &AppState::changed, this, &CaptureView::refresh);
    connect(&ThemeNotifier::shared(), &ThemeNotifier::changed, this, &CaptureView::reloadTheme);
    // The permission can be changed in the system's settings while another application is in
    // front. Coming back to the active state is the moment to ask again; the other states are
    // ignored.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) checkScreenRecording();
    });
    // At this point m_theme still holds its default values. The stored settings are loaded by
    // reloadTheme(), first called when the page is shown or the theme changes.
    applyTheme();
    refresh();
}

// The theme is loaded before the permission check because that check ends in refresh(), which uses
// the text scale when it builds folder lines.
void CaptureView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    reloadTheme();
    checkScreenRecording();
}

void CaptureView::reloadTheme()
{
    m_theme = ThemeSettings::load(m_state.defaults());
    applyTheme();
}

// Sets fonts from the m_theme already loaded and reads no settings itself. It covers the folder
// lines that exist now; those made later get the same font in refresh().
void CaptureView::applyTheme()
{
    applyThemeFont(*m_title, ThemeTextRole::pageTitle, m_theme.textScale);
    applyThemeFont(*m_subtitle, ThemeTextRole::body, m_theme.textScale);
    for (auto *line : m_folderLines->findChildren<QLabel *>()) applyThemeFont(*line, ThemeTextRole::mono, m_theme.textScale);
}

void CaptureView::checkScreenRecording()
{
    // The answer arrives through the coordinator's change signal.
    m_state.refreshPermissionsInBackground();
    // Draws what is known at this moment, without waiting for the background request.
    refresh();
}

// Brings the status parts of the page in line with m_state. It runs on each change signal, so it
// should stay cheap and must not call anything that emits that signal again, or it would re-enter
// itself.
void CaptureView::refresh()
{
    // Folder lines, rebuilt only when what they show changed.
    const QString home = QDir::homePath();
    QStringList lines;
    QStringList ids;
    // With one shared folder a single unlabelled path is shown; otherwise there are two lines with
    // prefixes. lines and ids must stay equally long, because the loop below pairs them by index.
    if (m_state.saveLocations().useSameFolderForImagesAndRecordings) {
        lines << abbreviatedFolderPath(m_state.screenshotsDirectory(), home);
        ids << QStringLiteral("capturesFolderPath");
    } else {
        lines << QStringLiteral("Screenshots: ") + abbreviatedFolderPath(m_state.screenshotsDirectory(), home)
              << QStringLiteral("Recordings: ") + abbreviatedFolderPath(m_state.recordingsDirectory(), home);
        ids << QStringLiteral("screenshotsFolderPath") << QStringLiteral("recordingsFolderPath");
    }
    // The key joins texts and ids. Folders A and B give "Screenshots: A", a line break,
    // "Recordings: B", then both ids with a comma between. An id is present in either case, so the
    // key is not empty and the first call always builds the lines.
    const QString shown = lines.join(QLatin1Char('\n')) + ids.join(QLatin1Char(','));
    if (shown != m_shownFolders) {
        m_shownFolders = shown;
        // Deleting a label also takes it out of the layout. Skipping this when nothing changed
        // matters to the user: the paths are selectable, and a rebuild would lose a selection.
        qDeleteAll(m_folderLines->findChildren<QLabel *>(Qt::FindDirectChildrenOnly));
        for (int i = 0; i < lines.size(); ++i) {
            auto *line = label(lines[i], QFont(), ThemePalette::ink(), m_folderLines);
            identify(line, ids[i]);
            line->setWordWrap(true);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // Caps a wrapped path at two lines of the mono font plus 2 pixels: with a line spacing
            // of 16 the limit is 34.
            line->setMaximumHeight(2 * QFontMetrics(themeFont(ThemeTextRole::mono, m_theme.textScale)).lineSpacing() + 2);
            applyThemeFont(*line, ThemeTextRole::mono, m_theme.textScale);
            m_folderLayout->addWidget(line);
        }
    }

    m_inProgress->setVisible(m_state.isCapturing());
    // Any status other than denied counts as granted, so the permission row appears just for a
    // definite refusal.
    m_screenRecordingGranted =
        m_state.permissions().status(PermissionKind::screenRecording) != PermissionStatus::denied;

    // The signing warning speaks of a signature that a system without code
    // signing never has; there it would be a permanent false alarm.
    const ScreenCaptureGate &gate = m_state.screenCaptureGate();
    // Both conditions must hold for the signing warning. The trailing underscore keeps the name
    // apart from the keyword.
    const bool unsigned_ = gate.platformSignsCode() && gate.isUnsignedOrAdHoc();
    m_signingDiagnostic->setVisible(unsigned_);
    // The signing warning takes precedence: when the build is unsigned and permission is denied
    // too, this row stays hidden and the red one shows.
    m_permissionDiagnostic->setVisible(!unsigned_ && !m_screenRecordingGranted);
    // The text is fetched when one of the two rows is visible. Otherwise both are hidden and may
    // keep an old text unseen.
    if (unsigned_ || !m_screenRecordingGranted) {
        const QString text = m_state.screenCaptureGate().permissionDiagnostic();
        m_signingDiagnostic->setText(text);
        m_permissionDiagnostic->setText(text);
    }

    const auto &notice = m_state.lastCaptureNotice();
    // An absent notice hides the row and empties it, so no earlier text is left in the label.
    m_notice->setVisible(notice.has_value());
    m_notice->setText(notice.value_or(QString()));

    const auto &error = m_state.lastCaptureError();
    // Works as for the notice, with the whole block hidden. The button's own test below checks
    // that an error exists before reading it.
    m_errorBlock->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    // Only where the desktop has such a pane; elsewhere the button would lead nowhere.
    m_errorSettings->setVisible(error && errorOffersSettings(*error) &&
                                permissionpane::isAvailable(PermissionSettingsPane::screenRecording));
}

// There is no separate flag: the sheet is open as long as m_helpSheet points to one. Closing by
// the user and closing from here therefore end in the same state.
void CaptureView::setShowHelp(bool show)
{
    // Besides skipping a second sheet, this guarantees that the close() below has a sheet to act
    // on, since show is false there and showHelp() must be true.
    if (show == showHelp()) return;
    if (!show) {
        m_helpSheet->close();
        return;
    }
    auto *sheet = new SectionHelpSheet(QStringLiteral("How Capture works"), helpTopics(),
                                       QStringLiteral("captureHelpSheet"), QStringLiteral("captureHelpDone"), this,
                                       settingsColors());
    // Closing destroys the dialog, which clears the QPointer; without this a closed sheet would
    // still count as shown.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_helpSheet = sheet;
    // open() returns at once, unlike exec(), so the pointer has to be stored before or right
    // around this call for showHelp() to be right.
    sheet->open();
}

// Follows the same scheme as setShowHelp(), with its own pointer, so the two sheets are tracked
// independently.
void CaptureView::setShowHotkeys(bool show)
{
    if (show == showHotkeys()) return;
    if (!show) {
        m_hotkeysSheet->close();
        return;
    }
    // A new sheet is made for each opening, from the bindings that the state holds at that moment.
    auto *sheet = new CaptureHotkeysSheet(ThemeSettings{}, m_state.hotkeys().bindings, {}, &m_state.defaults(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_hotkeysSheet = sheet;
    sheet->open();
}
