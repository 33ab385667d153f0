/*
 * Declares a dialog whose rows are fixed at construction while its theme can be read again at each
 * showing.
 */
#pragma once
#include "app/look/ThemeSettings.h"
#include "hotkeys/HotkeyBinding.h"

#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class SettingsStore;

// The read-only list of every keyboard shortcut, shown over the main window.
class CaptureHotkeysSheet : public QDialog {
    Q_OBJECT
public:
    CaptureHotkeysSheet(ThemeSettings theme, QList<HotkeyBinding> bindings, std::function<void()> onClose,
                        SettingsStore *defaults, QWidget *parent = nullptr);

    const ThemeSettings &theme() const { return m_theme; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyTheme();

    ThemeSettings m_theme;
    // Not owned and may be null; when set, it must outlive the sheet's last showing.
    SettingsStore *m_defaults;
    // Owned by the sheet through Qt's parent-child tree.
    QLabel *m_footer = nullptr;
};
