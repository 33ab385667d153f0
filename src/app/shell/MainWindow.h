#pragma once
#include "app/coordinator/AppSection.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "capture/SaveLocationSetupView.h"

class AppState;
class QButtonGroup;
class QStackedWidget;
class SettingsStore;

// The main window's content once the terms are accepted: the sidebar of
// sections with the brand footer, and the page of the selected section.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(AppState &state, QWidget *parent = nullptr);

    QWidget *currentPage() const { return m_page; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSection(AppSection section);
    QWidget *makePage(AppSection section);

    AppState &m_state;
    QButtonGroup *m_rows = nullptr;
    QStackedWidget *m_detail = nullptr;
    QPointer<QWidget> m_page;
    std::optional<AppSection> m_shown;
};

// The main window: the legal gate until the terms are accepted, then the
// content. 1080 × 720 by default, less where the screen has less room.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppState &state, bool hasAcceptedLegal, QWidget *parent = nullptr);

    static constexpr QSize kDefaultSize{1080, 720};

    bool hasAcceptedLegal() const { return m_hasAcceptedLegal; }
    ContentView *content() const { return m_content; }
    // The first-run save-folder sheet while it is up.
    SaveLocationSetupView *saveLocationSetup() const { return m_saveLocationSetup; }
    // Quitting goes through the owner's quit path (sheets close first).
    void setQuitAction(std::function<void()> quit) { m_quit = std::move(quit); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showContent();
    void buildMenus();
    // Opens or closes the save-folder sheet to match the coordinator's flag.
    void followSaveLocationSetup();

    AppState &m_state;
    bool m_hasAcceptedLegal;
    ContentView *m_content = nullptr;
    QPointer<SaveLocationSetupView> m_saveLocationSetup;
    std::function<void()> m_quit;
};
