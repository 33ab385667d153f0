#pragma once
#include "settings/SettingsColors.h"

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <vector>

struct SectionHelpTopic {
    QString title;
    QString body;
    bool operator==(const SectionHelpTopic &) const = default;
};

// The "Help" button in a screen's header.
class SectionHelpButton : public QPushButton {
    Q_OBJECT
public:
    SectionHelpButton(const QString &accessibilityID, QWidget *parent = nullptr);
};

// A short numbered guide shown as a sheet over its screen.
class SectionHelpSheet : public QDialog {
    Q_OBJECT
public:
    SectionHelpSheet(const QString &title, const std::vector<SectionHelpTopic> &topics, const QString &accessibilityID,
                     const QString &doneAccessibilityID, QWidget *parent = nullptr, const SettingsColors &colors = {});

    // 460 wide; 120 + 72 per topic high, at most 520.
    static QSize sheetSize(size_t topicCount);

protected:
    void showEvent(QShowEvent *event) override;
};

// The settings window's topics.
std::vector<SectionHelpTopic> settingsHelpTopics();
