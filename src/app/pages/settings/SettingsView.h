#pragma once
#include "app/look/ThemeSettings.h"
#include "settings/LegalDocumentSheet.h"
#include "settings/SectionHelpSheet.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class AboutTab;
class AppState;
class GeneralTab;
class HotkeysTab;
class PermissionsTab;
class QTabWidget;

// Where the user edits every preference and checks the permissions: a
// header with the help button over the General, Permissions, Hotkeys and
// About tabs. Shown in the settings window and as the main window's Settings
// page. Every change is applied and stored at once; nothing is kept on close.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(AppState &state, QWidget *parent = nullptr);

    enum class Tab { general, permissions, hotkeys, about };

    static std::vector<SectionHelpTopic> helpTopics() { return settingsHelpTopics(); }

    const ThemeSettings &theme() const { return m_theme; }
    // Clamps, keeps, stores and announces a new theme.
    void applyTheme(double textScale, double density);

    const std::optional<LegalDocument> &selectedDoc() const { return m_selectedDoc; }
    void openLegalDocument(LegalDocument document);
    LegalDocumentSheet *legalSheet() const { return m_legalSheet; }

    bool showHelp() const { return m_helpSheet != nullptr; }
    void setShowHelp(bool show);
    QDialog *helpSheet() const { return m_helpSheet; }

    std::optional<QString> recordingBindingID() const;

    QTabWidget *tabs() const { return m_tabs; }
    void selectTab(Tab tab);
    GeneralTab *generalTab() const { return m_general; }
    PermissionsTab *permissionsTab() const { return m_permissions; }
    HotkeysTab *hotkeysTab() const { return m_hotkeys; }
    AboutTab *aboutTab() const { return m_about; }

signals:
    void themeChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyTextScale();

    AppState &m_state;
    ThemeSettings m_theme;
    std::optional<LegalDocument> m_selectedDoc;
    QPointer<LegalDocumentSheet> m_legalSheet;
    QPointer<QDialog> m_helpSheet;
    QTabWidget *m_tabs = nullptr;
    GeneralTab *m_general = nullptr;
    PermissionsTab *m_permissions = nullptr;
    HotkeysTab *m_hotkeys = nullptr;
    AboutTab *m_about = nullptr;
    double m_baseFontPoints = 0;
};
