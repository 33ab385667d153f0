/*
 * Provides the common base of the settings cards and two cards built on it. The base constructor
 * sets up the frame and an empty column, which each card's own constructor then fills with titles,
 * notes and toggles. The drag-to-snap toggles write through writePreference, which takes the snap
 * service's present record, changes it and sets it back whole. The ignored-apps card calls the
 * service directly for ignoring and pinning, and goes through writePreference only to clear the
 * pin.
 */
#include "app/pages/WindowsPageSection.h"

#include "app/coordinator/AppState.h"
#include "app/look/PageStyle.h"
#include "app/look/ThemePalette.h"
#include "windows/WindowSnapService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

// The column is created here, before a derived constructor's body runs, which is why the cards can
// call column() straight away.
WindowsPageSection::WindowsPageSection(AppState &state, const ThemeSettings &theme, int radius, bool stroked,
                                       int spacing, QWidget *parent)
    : QFrame(parent), m_state(state), m_theme(theme)
{
    setProperty("card", true);
    // A radius of 10 without a stroke gives "border-radius: 10px; border: none;". The property set
    // above limits the rule to the card, since the labels in it are QFrames as well.
    setStyleSheet(QStringLiteral("QFrame[card=\"true\"] { background: %1; border-radius: %2px; border: %3; }")
                      .arg(ThemePalette::surface().name(), QString::number(radius),
                           stroked ? QStringLiteral("1px solid rgba(26, 35, 48, 31)") : QStringLiteral("none")));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(spacing);
}

// Static, with the theme passed in, so that it can be used without a card; the member overload
// calls it with the card's own theme.
QLabel *WindowsPageSection::note(const QString &text, const ThemeSettings &theme, const QString &id)
{
    auto *l = label(text, systemFont(12 * theme.textScale), ThemePalette::inkMuted());
    l->setWordWrap(true);
    if (!id.isEmpty()) identify(l, id);
    return l;
}

QLabel *WindowsPageSection::sectionTitle(const QString &text) const
{
    return label(text, systemFont(scaled(15), QFont::DemiBold), ThemePalette::inkMuted());
}

QWidget *WindowsPageSection::toggle(const QString &text, const QString &accessibleLabel, const QString &id, bool value,
                                    std::function<void(bool)> write)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(id);
    // The id serves as both the object name and the accessible name, while the readable text goes
    // into the description.
    box->setAccessibleName(id);
    box->setAccessibleDescription(accessibleLabel);
    // Set before the signal is connected, so that showing the stored value does not write it back.
    box->setChecked(value);
    // The card is the context object, so the connection ends when the card is destroyed. The write
    // function is moved into the lambda and lives as long as the connection.
    connect(box, &QCheckBox::toggled, this, [write = std::move(write)](bool on) { write(on); });
    return box;
}

WindowSnapService &WindowsPageSection::snap() const { return m_state.windowSnap(); }

// The change is made to a copy, and the service then gets the complete record. Fields the change
// does not touch keep the values they have at that moment, including those set since the card was
// built.
void WindowsPageSection::writePreference(const std::function<void(WindowSnapPreferences &)> &change)
{
    WindowSnapPreferences prefs = snap().preferences();
    change(prefs);
    snap().setPreferences(prefs);
}

WindowsDragSnapSection::WindowsDragSnapSection(AppState &state, const ThemeSettings &theme, QWidget *parent)
    : WindowsPageSection(state, theme, 10, true, 10, parent)
{
    // Used only for the starting values. The toggles capture just the card and fetch the
    // preferences again when they write.
    const WindowSnapPreferences &prefs = snap().preferences();
    identify(this, QStringLiteral("windowsDragSnapSection"));
    QVBoxLayout *v = column();
    v->addWidget(sectionTitle(QStringLiteral("Drag to snap")));
    v->addWidget(toggle(QStringLiteral("Drag windows to screen edges"), QStringLiteral("Drag windows to screen edges"),
                        QStringLiteral("windowsDragToEdge"), prefs.dragToEdgeEnabled,
                        [this](bool on) { writePreference([on](auto &p) { p.dragToEdgeEnabled = on; }); }));
    v->addWidget(toggle(QStringLiteral("Show destination preview while dragging"),
                        QStringLiteral("Show destination preview while dragging"), QStringLiteral("windowsSnapPreview"),
                        prefs.snapPreviewEnabled,
                        [this](bool on) { writePreference([on](auto &p) { p.snapPreviewEnabled = on; }); }));
    v->addWidget(toggle(QStringLiteral("Screen-aware edges (thirds, portrait, ultrawide sixths)"),
                        QStringLiteral("Screen-aware edges"), QStringLiteral("windowsScreenAwareEdges"),
                        prefs.screenAwareEdgesEnabled,
                        [this](bool on) { writePreference([on](auto &p) { p.screenAwareEdgesEnabled = on; }); }));
    v->addWidget(toggle(QStringLiteral("Ctrl+Alt + pointer near an edge snaps"),
                        QStringLiteral("Control-Alt pointer edge snap"), QStringLiteral("windowsCursorGesture"),
                        prefs.cursorGestureEnabled,
                        [this](bool on) { writePreference([on](auto &p) { p.cursorGestureEnabled = on; }); }));
    v->addWidget(note(QStringLiteral("Corners snap to quarters. Landscape sides are halves; the top edge maximizes. The "
                                     "bottom edge is divided into thirds and two-thirds, or sixth combinations on "
                                     "ultrawide screens. Portrait screens put thirds on the long sides and halves on "
                                     "the bottom."),
                      QStringLiteral("windowsSnapEdgeHelp")));
}

WindowsIgnoredAppsSection::WindowsIgnoredAppsSection(AppState &state, const ThemeSettings &theme, QWidget *parent)
    : WindowsPageSection(state, theme, 10, false, 8, parent)
{
    QVBoxLayout *v = column();
    v->addWidget(sectionTitle(QStringLiteral("Ignored apps")));
    const QStringList &ignored = snap().preferences().ignoredBundleIDs;
    v->addWidget(note(ignored.isEmpty() ? QStringLiteral("None — snaps apply to any focused app.")
                                        : ignored.join(QStringLiteral(", ")),
                      QStringLiteral("windowsIgnoredApps")));

    QString ignoreLabel = QStringLiteral("Ignore Active Window’s App");
    // The general label stays unless there is a target app with a bundle ID. An app without a
    // localized name is shown by its ID. For an app called Notes the button reads "Ignore Notes",
    // or "Stop Ignoring Notes" when its ID is already in the list.
    if (const auto app = snap().targetApplication(); app && app->bundleID) {
        const QString name = app->localizedName.value_or(*app->bundleID);
        ignoreLabel = (ignored.contains(*app->bundleID) ? QStringLiteral("Stop Ignoring ") : QStringLiteral("Ignore ")) + name;
    }
    auto *row = new QHBoxLayout;
    auto *ignore = new QPushButton(ignoreLabel);
    identify(ignore, QStringLiteral("windowsIgnoreActiveApp"));
    // The app named on the button is not passed along; which app gets toggled is left to the
    // service.
    connect(ignore, &QPushButton::clicked, this, [this] { snap().toggleIgnoredTargetApp(); });
    auto *pin = new QPushButton(QStringLiteral("Pin Active Window’s Frame"));
    identify(pin, QStringLiteral("windowsPinActiveFrame"));
    connect(pin, &QPushButton::clicked, this, [this] { snap().pinFocusedWindow(); });
    auto *clear = new QPushButton(QStringLiteral("Clear Pin"));
    identify(clear, QStringLiteral("windowsClearPin"));
    // Clearing is a plain preference change that empties the pinned frame, while pinning needs the
    // service to find the focused window.
    connect(clear, &QPushButton::clicked, this, [this] { writePreference([](auto &p) { p.pinFrame.reset(); }); });
    row->addWidget(ignore);
    row->addWidget(pin);
    row->addWidget(clear);
    row->addStretch(1);
    v->addLayout(row);
}
