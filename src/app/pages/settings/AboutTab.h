#pragma once
#include <QWidget>

class SettingsView;

// The About tab: the product, its publisher, the Updates section (version,
// last check, update controls) and the way back to the legal documents.
class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(SettingsView &view, QWidget *parent = nullptr);
};
