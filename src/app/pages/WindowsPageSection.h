#pragma once
#include "app/look/ThemeSettings.h"

#include <QFrame>
#include <QString>
#include <functional>

class AppState;
class QLabel;
class QVBoxLayout;
class WindowSnapService;
struct WindowSnapPreferences;

// A card of the Windows page: a column of settings sized by the theme's text
// scale, each written back the moment the user changes it.
class WindowsPageSection : public QFrame {
    Q_OBJECT
public:
    // A wrapped note in the page's small muted text, found by `id` when given.
    static QLabel *note(const QString &text, const ThemeSettings &theme, const QString &id = {});

protected:
    WindowsPageSection(AppState &state, const ThemeSettings &theme, int radius, bool stroked, int spacing,
                       QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    double scaled(double points) const { return points * m_theme.textScale; }
    QLabel *sectionTitle(const QString &text) const;
    QLabel *note(const QString &text, const QString &id = {}) const { return note(text, m_theme, id); }
    // A check box that hands every change to `write`.
    QWidget *toggle(const QString &text, const QString &accessibleLabel, const QString &id, bool value,
                    std::function<void(bool)> write);
    WindowSnapService &snap() const;
    // Changes one field of the snap service's current preferences, not of
    // the record the card was built with.
    void writePreference(const std::function<void(WindowSnapPreferences &)> &change);

    AppState &m_state;

private:
    ThemeSettings m_theme;
    QVBoxLayout *m_column = nullptr;
};

// The Arrange page's drag-to-snap switches.
class WindowsDragSnapSection : public WindowsPageSection {
    Q_OBJECT
public:
    WindowsDragSnapSection(AppState &state, const ThemeSettings &theme, QWidget *parent = nullptr);
};

// The Arrange page's ignored apps and the pinned frame.
class WindowsIgnoredAppsSection : public WindowsPageSection {
    Q_OBJECT
public:
    WindowsIgnoredAppsSection(AppState &state, const ThemeSettings &theme, QWidget *parent = nullptr);
};
