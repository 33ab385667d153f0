/*
 * Builds the settings page with its header and four tabs, and keeps the theme, the legal document
 * sheet and the help sheet for them. A theme change passes through applyTheme(), which stores it,
 * posts it to ThemeNotifier and emits themeChanged; showing the view loads the stored theme again.
 * The sheets delete themselves on close and are held by QPointer, so a closed one reads as null.
 */
#include "app/pages/settings/SettingsView.h"

#include "app/coordinator/AppState.h"
#include "app/look/ThemeNotifier.h"
#include "app/look/PageStyle.h"
#include "app/pages/settings/AboutTab.h"
#include "app/pages/settings/GeneralTab.h"
#include "app/pages/settings/HotkeysTab.h"
#include "app/pages/settings/PermissionsTab.h"
#include "settings/LegalDocumentSheet.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace pagestyle;

SettingsView::SettingsView(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    identify(this, QStringLiteral("settingsView"));
    setBackground(this, ThemePalette::canvas());
    // Taken once as the unscaled size that applyTextScale() multiplies.
    m_baseFontPoints = font().pointSizeF();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Settings"), systemFont(22, QFont::DemiBold), ThemePalette::ink()));
    header->addStretch(1);
    auto *help = new SectionHelpButton(QStringLiteral("settingsHelpButton"));
    connect(help, &QPushButton::clicked, this, [this] { setShowHelp(true); });
    header->addWidget(help);
    root->addLayout(header);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    // GeneralTab receives this view while it is still being built: m_permissions, m_hotkeys and
    // m_about are null during its constructor.
    m_general = new GeneralTab(m_state, *this);
    m_permissions = new PermissionsTab(m_state);
    m_hotkeys = new HotkeysTab(m_state);
    m_about = new AboutTab(*this);
    auto icon = [](const char *name) { return QIcon::fromTheme(QString::fromLatin1(name)); };
    // The order has to match the Tab enum, because selectTab() uses the enum value as the index:
    // Tab::hotkeys is 2, the third tab added here.
    m_tabs->addTab(m_general, icon("preferences-system"), QStringLiteral("General"));
    m_tabs->addTab(m_permissions, icon("security-high"), QStringLiteral("Permissions"));
    m_tabs->addTab(m_hotkeys, icon("input-keyboard"), QStringLiteral("Hotkeys"));
    m_tabs->addTab(m_about, icon("help-about"), QStringLiteral("About"));
    root->addWidget(m_tabs, 1);
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Picks up changes made elsewhere while the view was hidden.
    m_theme = ThemeSettings::load(m_state.defaults());
    applyTextScale();
    emit themeChanged();
}

// The values are clamped before anything else sees them, and saved before the post, so a listener
// that loads the stored theme gets the new one.
void SettingsView::applyTheme(double textScale, double density)
{
    m_theme = ThemeSettings{textScale, density}.clamped();
    ThemeSettings::save(m_theme, m_state.defaults());
    ThemeNotifier::shared().post();
    applyTextScale();
    emit themeChanged();
}

void SettingsView::applyTextScale()
{
    // Qt reports a point size of -1 for a font set in pixels; there is nothing to scale then.
    if (m_baseFontPoints <= 0) return;
    QFont f = font();
    // Scales from the base size and not from the tabs' current font, so repeated changes don't add
    // up: from 10 points, 1.5 gives 15 and a later 1.2 gives 12, not 18.
    f.setPointSizeF(m_baseFontPoints * m_theme.textScale);
    m_tabs->setFont(f);
}

void SettingsView::openLegalDocument(LegalDocument document)
{
    // Closing comes before the new document is recorded, because the old sheet's finished handler
    // still matches m_legalSheet and resets m_selectedDoc.
    if (m_legalSheet) m_legalSheet->close();
    m_selectedDoc = document;
    auto *sheet = new LegalDocumentSheet(document, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet that has since been replaced must not clear the selection of its successor.
        if (m_legalSheet == sheet) m_selectedDoc.reset();
    });
    m_legalSheet = sheet;
    sheet->open();
}

void SettingsView::setShowHelp(bool show)
{
    // Visibility is derived from m_helpSheet, so this return prevents a second sheet and also
    // guarantees a non-null pointer for the close below.
    if (show == showHelp()) return;
    if (!show) {
        m_helpSheet->close();
        return;
    }
    auto *sheet = new SectionHelpSheet(QStringLiteral("How Settings work"), helpTopics(),
                                       QStringLiteral("settingsHelpSheet"), QStringLiteral("settingsHelpDone"), this,
                                       settingsColors());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_helpSheet = sheet;
    sheet->open();
}

std::optional<QString> SettingsView::recordingBindingID() const { return m_hotkeys->recordingBindingID(); }

void SettingsView::selectTab(Tab tab) { m_tabs->setCurrentIndex(static_cast<int>(tab)); }
