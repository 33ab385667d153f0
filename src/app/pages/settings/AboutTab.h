#pragma once
#include <QWidget>

class SettingsView;

// The About tab: the product, its publisher, the Updates section (version,
// last check, update controls), the program's licence, and the way back to
// the legal documents and the third-party notices.
class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(SettingsView &view, QWidget *parent = nullptr);
};
