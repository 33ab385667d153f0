#pragma once
#include "capture/CaptureKind.h"
#include "app/pages/HistoryDeleteConfirmation.h"
#include "history/HistoryItem.h"
#include "settings/SectionHelpSheet.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class AppState;
class QVBoxLayout;
class HistoryRow;
class HistoryList;
class SegmentedPicker;
class QLabel;
#include <QMessageBox>
class QPushButton;
class QStackedWidget;

// The History section: every capture, newest first, with a kind filter,
// selection and deletion after a confirmation. Changes nothing itself; every
// change is the coordinator's.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    explicit HistoryView(AppState &state, QWidget *parent = nullptr);

    static std::vector<SectionHelpTopic> helpTopics();

    const std::optional<CaptureKind> &filter() const { return m_filter; }
    void setFilter(std::optional<CaptureKind> kind);
    const QSet<QUuid> &selectedIDs() const { return m_selectedIDs; }
    const std::optional<QUuid> &focusedRowID() const { return m_focusedRowID; }
    void setFocusedRowID(std::optional<QUuid> id);
    const std::optional<HistoryConfirm> &confirm() const { return m_confirm; }
    QList<HistoryItem> filteredItems() const;

    void toggleSelection(const QUuid &id);
    void toggleSelectAll();
    void open(const HistoryItem &item);
    void requestDelete(const HistoryItem &item);
    void requestBulkDelete();
    void handleDeleteCommand();
    void performConfirmedDelete();
    void cancelConfirmation();

    QString selectionCountText() const;
    // The background of the error bar.
    static QColor errorBarColor();
    QMessageBox *confirmationAlert() const { return m_alert; }
    // The rows that exist as widgets now: those in and near the visible part of the list.
    QList<HistoryRow *> rows() const;
    HistoryList *list() const { return m_list; }
    bool showHelp() const { return m_helpSheet != nullptr; }
    void setShowHelp(bool show);
    QDialog *helpSheet() const { return m_helpSheet; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeHeader(const std::array<int, 3> &rows);

    void refresh();
    HistoryRow *makeRow(const HistoryItem &item, QWidget *parent, HistoryRow *spare);
    void updateChrome();
    void presentConfirmation();

    AppState &m_state;
    std::optional<CaptureKind> m_filter;
    QSet<QUuid> m_selectedIDs;
    std::optional<HistoryConfirm> m_confirm;
    std::optional<QUuid> m_focusedRowID;
    QPointer<QDialog> m_helpSheet;
    QPointer<QMessageBox> m_alert;

    SegmentedPicker *m_filterPicker = nullptr;
    QVBoxLayout *m_header = nullptr;
    QWidget *m_headerTitles = nullptr;
    QWidget *m_headerButtons = nullptr;
    // The header row of the titles, the filter and the buttons.
    std::array<int, 3> m_headerRows{-1, -1, -1};
    QWidget *m_errorBar = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_noticeBar = nullptr;
    QLabel *m_noticeText = nullptr;
    QWidget *m_selectionBar = nullptr;
    QPushButton *m_selectAll = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_deleteSelected = nullptr;
    QStackedWidget *m_body = nullptr;
    HistoryList *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_loading = nullptr;
    // The last filtering of the history.
    struct Filtered {
        std::optional<CaptureKind> kind;
        QList<HistoryItem> source;
        QList<HistoryItem> items;
    };
    mutable Filtered m_filtered;
};
