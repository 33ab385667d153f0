#pragma once
#include "app/coordinator/AppState.h"

#include <QGroupBox>

class QCheckBox;
class QVBoxLayout;

// The General tab's "Save location": one folder for both kinds or one each,
// every change applied and stored at once.
class SaveLocationSection : public QGroupBox {
    Q_OBJECT
public:
    explicit SaveLocationSection(AppState &state, QWidget *parent = nullptr);

    void setSameFolder(bool same);
    void chooseFolder(SaveFolderSlot slot);
    void useDefaultFolder(SaveFolderSlot slot);
    void resetAllSaveFolders();

    struct SlotInfo {
        QString groupLabel;
        QString prompt;
        QString chooseID;
        QString revealID;
        QString resetID;
        QString pathID;
    };
    static SlotInfo info(SaveFolderSlot slot);

private:
    void refresh();
    QWidget *folderGroup(SaveFolderSlot slot);

    AppState &m_state;
    QCheckBox *m_same = nullptr;
    QVBoxLayout *m_groups = nullptr;
    std::optional<SaveLocationPreferences> m_shown;
    QString m_shownScreenshots;
    QString m_shownRecordings;
};
