#pragma once
#include "app/look/ThemeSettings.h"
#include "app/pages/WindowsActionCard.h"
#include "app/pages/WindowsPage.h"
#include "settings/SectionHelpSheet.h"
#include "windows/SnapTarget.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class AppState;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class WindowSnapService;

// The Windows section: names the window snap actions will move, shows the
// snap service's last result and error, edits the gap, and lays out its
// pages' cards: the action cards that run every action from a button, and
// the sections of the drag-to-snap, ignored-app, switcher and display-layout
// settings. It moves no window itself.
class WindowsView : public QWidget {
    Q_OBJECT
public:
    using Group = WindowsActionCard::Group;
    // The Arrange page's groups in the order shown, and the Layouts page's one.
    static const std::vector<Group> &arrangeGroups();
    static const Group &layoutGroup();
    static std::vector<SectionHelpTopic> helpTopics();

    explicit WindowsView(AppState &state, QWidget *parent = nullptr);

    WindowsPage page() const { return m_page; }
    void setPage(WindowsPage page);
    int gapPoints() const { return m_gapPoints; }
    // A step of the gap stepper: 0 … 32, stored at once.
    void stepGap(int delta);
    const std::optional<SnapTarget> &snapTarget() const { return m_snapTarget; }
    void refreshTarget();
    bool showHelp() const { return m_helpSheet != nullptr; }
    void setShowHelp(bool show);
    QDialog *helpSheet() const { return m_helpSheet; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    WindowSnapService &snap();
    double scaled(double points) const { return points * m_theme.textScale; }
    void scheduleRefresh();
    void refresh();
    void refreshStatus();
    void refreshGap();
    void refreshTooltips();
    void rebuildPage();

    void buildContent();
    QWidget *buildHeader();
    QWidget *buildBanner();
    QWidget *buildActionRow();
    QWidget *buildTabs();

    AppState &m_state;
    ThemeSettings m_theme;
    WindowsPage m_page = WindowsPage::arrange;
    int m_gapPoints = 0;
    std::optional<SnapTarget> m_snapTarget;
    bool m_refreshPending = false;
    QPointer<QDialog> m_helpSheet;

    QVBoxLayout *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_targetReady = nullptr;
    QLabel *m_targetName = nullptr;
    QLabel *m_targetEmpty = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_notice = nullptr;
    QPushButton *m_openPalette = nullptr;
    QPushButton *m_openSwitcher = nullptr;
    QLabel *m_gapLabel = nullptr;
    QPushButton *m_gapDown = nullptr;
    QPushButton *m_gapUp = nullptr;
    QLabel *m_pageSubtitle = nullptr;
    std::vector<QPushButton *> m_tabs;
    std::vector<QWidget *> m_pageItems;
};
