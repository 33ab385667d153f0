#pragma once
#include <QPointer>
#include <QWidget>

class AppState;
class SettingsView;

// The application's settings window: the settings view at 560 × 640 (less
// where the screen has less room), one window per run, brought forward when
// asked for again. Escape and Ctrl+W close it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(AppState &state, QWidget *parent = nullptr);

    static constexpr QSize kSize{560, 640};

    SettingsView *view() const { return m_view; }

    // Shows the run's settings window, making it on first use.
    static SettingsWindow *present(AppState &state);
    static SettingsWindow *current();

protected:
    void showEvent(QShowEvent *event) override;

private:
    SettingsView *m_view = nullptr;
};
