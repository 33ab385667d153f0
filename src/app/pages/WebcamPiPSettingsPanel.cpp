/*
 * Edits the webcam fields of the shared RecordingConfig. User actions go through edit() into
 * AppState, and AppState::changed brings refresh(), which fills the controls and shows the rows
 * that fit the stored placement and background. Apart from that loop, the panel finds out whether
 * this system can draw treated backgrounds: in the constructor if the answer is known already,
 * otherwise at the first touch of the background list. A negative answer disables those entries
 * but changes nothing that is stored.
 */
#include "app/pages/WebcamPiPSettingsPanel.h"
#include "shared/WebcamPiPCompositor.h"
#include "media/WebcamPiPSegmentation.h"

#include "app/coordinator/AppState.h"
#include "app/look/PageStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace pagestyle;

namespace {

using Entries = std::vector<std::pair<QString, QString>>;  // title, raw value

// The second text of an entry is what the config stores and what refresh() looks up; the first is
// for display and can change freely.
const Entries kPlacements{{QStringLiteral("Place while recording"), QStringLiteral("duringRecording")},
                          {QStringLiteral("Place in editor after"), QStringLiteral("afterRecording")}};
const Entries kCorners{{QStringLiteral("Bottom right"), QStringLiteral("bottomTrailing")},
                       {QStringLiteral("Bottom left"), QStringLiteral("bottomLeading")},
                       {QStringLiteral("Top right"), QStringLiteral("topTrailing")},
                       {QStringLiteral("Top left"), QStringLiteral("topLeading")},
                       {QStringLiteral("Center"), QStringLiteral("center")}};
const Entries kSizes{{QStringLiteral("Small"), QStringLiteral("small")},
                     {QStringLiteral("Medium"), QStringLiteral("medium")},
                     {QStringLiteral("Large"), QStringLiteral("large")}};
const Entries kShapes{{QStringLiteral("Rounded"), QStringLiteral("roundedRect")},
                      {QStringLiteral("Circle"), QStringLiteral("circle")}};
// “none” has to stay first: showTreatmentSupport() disables everything after index 0, and
// refresh() falls back to index 0 for an unknown text.
const Entries kBackgrounds{{QStringLiteral("Camera as-is"), QStringLiteral("none")},
                           {QStringLiteral("Blur background"), QStringLiteral("blur")},
                           {QStringLiteral("Solid background"), QStringLiteral("solid")},
                           {QStringLiteral("Only me (transparent)"), QStringLiteral("personOnly")}};

QComboBox *picker(const Entries &entries, const QString &id)
{
    auto *box = new QComboBox;
    identify(box, id);
    for (const auto &[title, raw] : entries) box->addItem(title, raw);
    return box;
}

// A stored text that names no entry reads as the fallback entry.
void showChoice(QComboBox *box, const QString &raw, int fallback)
{
    // findData() gives -1 for an unknown text. Just the display falls back; the stored text is
    // left as it is until the user picks an entry.
    const int i = box->findData(raw);
    QSignalBlocker block(box);
    box->setCurrentIndex(i >= 0 ? i : fallback);
}

QWidget *row(const QString &title, QWidget *control)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(label(title, systemFont(12), ThemePalette::ink()));
    h->addWidget(control);
    h->addStretch(1);
    return w;
}

// Sliders step in hundredths.
QSlider *slider(double from, double to, const QString &id)
{
    auto *s = new QSlider(Qt::Horizontal);
    identify(s, id);
    // QSlider holds whole numbers, so 4 to 28 becomes 400 to 2800 and 0.4 to 1.0 becomes 40 to
    // 100. The change handlers divide by 100.0 and refresh() multiplies by 100, so the factor has
    // to agree in all three places.
    s->setRange(int(from * 100), int(to * 100));
    s->setMinimumWidth(160);
    return s;
}

}  // namespace

WebcamPiPSettingsPanel::WebcamPiPSettingsPanel(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(label(QStringLiteral("PiP placement & look"), systemFont(11, QFont::DemiBold), ThemePalette::inkMuted()));

    m_placement = picker(kPlacements, QStringLiteral("recordingWebcamPlacement"));
    column->addWidget(row(QStringLiteral("When to place"), m_placement));
    m_explanation = label(QString(), systemFont(12), ThemePalette::inkMuted());
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);
    m_deferHint = label(QStringLiteral("You’ll place the camera on the timeline after you stop."), systemFont(12),
                        ThemePalette::inkMuted());
    identify(m_deferHint, QStringLiteral("recordingWebcamDeferHint"));
    m_deferHint->setWordWrap(true);
    column->addWidget(m_deferHint);

    m_positionRows = new QWidget;
    auto *positions = new QVBoxLayout(m_positionRows);
    positions->setContentsMargins(0, 0, 0, 0);
    m_corner = picker(kCorners, QStringLiteral("recordingWebcamCorner"));
    m_size = picker(kSizes, QStringLiteral("recordingWebcamSize"));
    positions->addWidget(row(QStringLiteral("Position"), m_corner));
    positions->addWidget(row(QStringLiteral("Size"), m_size));
    column->addWidget(m_positionRows);

    m_shape = picker(kShapes, QStringLiteral("recordingWebcamShape"));
    m_background = picker(kBackgrounds, QStringLiteral("recordingWebcamBackground"));
    column->addWidget(row(QStringLiteral("Shape"), m_shape));
    column->addWidget(row(QStringLiteral("Background"), m_background));
    m_backgroundWhyNot = label(QString(), systemFont(12), ThemePalette::inkMuted());
    identify(m_backgroundWhyNot, QStringLiteral("recordingWebcamBackgroundUnavailable"));
    m_backgroundWhyNot->setWordWrap(true);
    m_backgroundWhyNot->hide();
    column->addWidget(m_backgroundWhyNot);
    m_background->installEventFilter(this);
    // Has to come after both the list and the reason label exist, since it writes to them. With
    // nothing known yet, the question waits until the user turns to the list.
    if (const auto known = WebcamPiPCompositor::treatmentSupport()) showTreatmentSupport(*known);

    m_color = new QLineEdit;
    identify(m_color, QStringLiteral("recordingWebcamBgColor"));
    m_color->setPlaceholderText(QStringLiteral("1F2937"));
    m_color->setFixedWidth(90);
    m_colorRow = row(QStringLiteral("Color #"), m_color);
    column->addWidget(m_colorRow);
    m_blur = slider(4, 28, QStringLiteral("recordingWebcamBlur"));
    m_blurRow = row(QStringLiteral("Blur"), m_blur);
    column->addWidget(m_blurRow);

    m_mirror = new QCheckBox(QStringLiteral("Mirror camera"));
    identify(m_mirror, QStringLiteral("recordingWebcamMirror"));
    m_preview = new QCheckBox(QStringLiteral("Live preview while recording"));
    identify(m_preview, QStringLiteral("recordingWebcamPreview"));
    column->addWidget(m_mirror);
    column->addWidget(m_preview);
    auto *previewHelp = label(QStringLiteral("The preview shows on another monitor than the one you record. With a single "
                                             "monitor it is hidden while recording, since the recording would show it."),
                              systemFont(12), ThemePalette::inkMuted());
    identify(previewHelp, QStringLiteral("recordingWebcamPreviewHelp"));
    previewHelp->setWordWrap(true);
    column->addWidget(previewHelp);
    m_opacity = slider(0.4, 1.0, QStringLiteral("recordingWebcamOpacity"));
    column->addWidget(row(QStringLiteral("Opacity"), m_opacity));

    // Ties a list to one text field of the config. activated comes from the user's choice and not
    // from setCurrentIndex(), so refresh() can set an entry without storing it.
    auto pick = [this](QComboBox *box, QString RecordingConfig::*field) {
        connect(box, &QComboBox::activated, this, [this, box, field](int i) {
            const QString raw = box->itemData(i).toString();
            edit([&](RecordingConfig &c) { c.*field = raw; });
        });
    };
    pick(m_placement, &RecordingConfig::webcamPlacement);
    pick(m_corner, &RecordingConfig::webcamCorner);
    pick(m_size, &RecordingConfig::webcamSize);
    pick(m_shape, &RecordingConfig::webcamShape);
    pick(m_background, &RecordingConfig::webcamBackground);
    connect(m_background, &QComboBox::activated, this, &WebcamPiPSettingsPanel::checkTreatments);
    // Stored exactly as typed: the compositor reads what it can.
    connect(m_color, &QLineEdit::textEdited, this,
            [this](const QString &text) { edit([&](RecordingConfig &c) { c.webcamBackgroundColorHex = text; }); });
    // valueChanged fires on setValue() as well, hence the blockers in refresh(). Dividing by 100.0
    // rather than 100 keeps the fraction: 1250 is stored as 12.5, not 12.
    connect(m_blur, &QSlider::valueChanged, this,
            [this](int v) { edit([&](RecordingConfig &c) { c.webcamBlurRadius = v / 100.0; }); });
    connect(m_opacity, &QSlider::valueChanged, this,
            [this](int v) { edit([&](RecordingConfig &c) { c.webcamOpacity = v / 100.0; }); });
    connect(m_mirror, &QCheckBox::toggled, this, [this](bool on) { edit([&](RecordingConfig &c) { c.webcamMirror = on; }); });
    connect(m_preview, &QCheckBox::toggled, this,
            [this](bool on) { edit([&](RecordingConfig &c) { c.webcamLivePreview = on; }); });
    connect(&m_state, &AppState::changed, this, &WebcamPiPSettingsPanel::refresh);
    refresh();
}

// Takes the first press, key or focus on the background list as the moment to ask, so the answer
// can be on its way before an entry is picked. The event goes on to the base class, so the list
// still reacts as usual.
bool WebcamPiPSettingsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_background &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress || event->type() == QEvent::FocusIn))
        checkTreatments();
    return QWidget::eventFilter(watched, event);
}

// The flag is set before the question goes out, so the focus and press events of one click don't
// ask twice while the answer is pending.
void WebcamPiPSettingsPanel::checkTreatments()
{
    if (m_treatmentsChecked) return;
    m_treatmentsChecked = true;
    WebcamPiPCompositor::whenTreatmentsKnown(
        this, [this](const WebcamPiPCompositor::TreatmentSupport &support) { showTreatmentSupport(support); });
}

// Also marks the question as settled when called from the constructor, so checkTreatments() won't
// ask again. With support there's nothing more to do, as the entries start enabled.
void WebcamPiPSettingsPanel::showTreatmentSupport(const WebcamPiPCompositor::TreatmentSupport &support)
{
    m_treatmentsChecked = true;
    if (support.available) return;
    // Shown, not offered: a treatment already chosen stays stored, and the
    // camera picture is drawn untreated.
    const QString reason =
        QStringLiteral("Blurred, solid and “only me” backgrounds can’t be drawn on this system, so the camera picture is "
                       "used as it is. %1")
            .arg(support.whyNot);
    // A combo box that was given no model uses a QStandardItemModel, which lets single entries be
    // disabled. The loop starts at 1 to leave “Camera as-is” open. Disabled entries can't be
    // picked, yet refresh() can still show one that's stored.
    if (auto *model = qobject_cast<QStandardItemModel *>(m_background->model()))
        for (int i = 1; i < model->rowCount(); ++i) {
            model->item(i)->setEnabled(false);
            model->item(i)->setToolTip(reason);
        }
    m_backgroundWhyNot->setText(reason);
    m_backgroundWhyNot->show();
    pagestyle::revealWhenLaidOut(m_backgroundWhyNot);
}

template <typename Edit>
void WebcamPiPSettingsPanel::edit(Edit change)
{
    // Starts from the current config, so a change here leaves the recording page's other options
    // as they are.
    RecordingConfig config = m_state.recordingConfig();
    change(config);
    m_state.setRecordingConfig(config);
}

void WebcamPiPSettingsPanel::refresh()
{
    const RecordingConfig &c = m_state.recordingConfig();
    // Anything other than afterRecording counts as during recording, so the placement list, the
    // explanation and the visible rows agree even for an unknown stored text.
    const bool after = c.webcamPlacement == QLatin1String("afterRecording");
    showChoice(m_placement, after ? QStringLiteral("afterRecording") : QStringLiteral("duringRecording"), 0);
    m_explanation->setText(after ? QStringLiteral("Screen stays clean. Place and move the camera on the timeline after you stop.")
                                 : QStringLiteral("PiP is burned into the file as you record. Position is fixed afterward."));
    m_deferHint->setVisible(after);
    m_positionRows->setVisible(!after);
    showChoice(m_corner, c.webcamCorner, 0);
    // The fallback here is entry 1, Medium, where the other lists take their first entry.
    showChoice(m_size, c.webcamSize, 1);
    showChoice(m_shape, c.webcamShape, 0);
    showChoice(m_background, c.webcamBackground, 0);
    m_colorRow->setVisible(c.webcamBackground == QLatin1String("solid"));
    m_blurRow->setVisible(c.webcamBackground == QLatin1String("blur"));
    // Skips the text when it's already equal, because setText() moves the cursor to the end.
    // Otherwise a refresh after a key typed in the middle of the colour would throw the cursor out
    // of place.
    if (m_color->text() != c.webcamBackgroundColorHex) {
        QSignalBlocker b(m_color);
        m_color->setText(c.webcamBackgroundColorHex);
    }
    {
        QSignalBlocker b1(m_blur), b2(m_opacity), b3(m_mirror), b4(m_preview);
        // Rounds because a plain cast cuts off: 0.58 times 100 comes out just below 58 as a double
        // and would become 57. A value beyond the slider's range shows at its end, and the
        // blockers keep that shown value from replacing the stored one.
        m_blur->setValue(int(std::lround(c.webcamBlurRadius * 100)));
        m_opacity->setValue(int(std::lround(c.webcamOpacity * 100)));
        m_mirror->setChecked(c.webcamMirror);
        m_preview->setChecked(c.webcamLivePreview);
    }
}
