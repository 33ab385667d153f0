#pragma once
#include <QWidget>

class SettingsView;

// The About tab: the product, its publisher, its version and the way back
// to the legal documents.
class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(SettingsView &view, QWidget *parent = nullptr);

    // "Version <marketing> (<build>)".
    static QString versionText();
};
