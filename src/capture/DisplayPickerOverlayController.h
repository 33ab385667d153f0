#pragma once
#include "capture/RecordableDisplay.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class OverlayButton;

// The choice of one presentation of the display picker, shared by its windows.
class DisplayPickerStore : public QObject {
    Q_OBJECT
public:
    // Selects one display: the pointer's, else the main one, else the first.
    DisplayPickerStore(std::vector<RecordableDisplay> displays, uint32_t mainID, QObject *parent = nullptr);

    const std::vector<RecordableDisplay> &displays() const { return m_displays; }
    const std::set<uint32_t> &selectedIDs() const { return m_selected; }
    std::set<uint32_t> allIDs() const;
    void toggleSelection(uint32_t id);
    void selectAll();
    // The selected displays in list order.
    std::vector<RecordableDisplay> chosen() const;

signals:
    void selectionChanged();

private:
    std::vector<RecordableDisplay> m_displays;
    std::set<uint32_t> m_selected;
};

// One picker window: covers its display, dimmed less when it is selected,
// with the display's number and name as a card and the Cancel / Select all /
// Record row.
class DisplayPickerOverlayView : public QWidget {
    Q_OBJECT
public:
    DisplayPickerOverlayView(const RecordableDisplay &display, DisplayPickerStore *store, QRect geometry, QImage frozen,
                             bool translucent, std::function<void()> onConfirm, std::function<void()> onCancel);
    const RecordableDisplay &display() const { return m_display; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    void refresh();

    RecordableDisplay m_display;
    QPointer<DisplayPickerStore> m_store;
    QImage m_frozen;
    bool m_translucent = false;
    std::function<void()> m_onConfirm, m_onCancel;
    QWidget *m_card = nullptr;
    OverlayButton *m_confirm = nullptr;
};

// Asks which displays to record: one window per display; ends exactly once
// per presentation with the chosen displays (in list order; Record or Enter)
// or an empty list (Cancel or Escape).
// X11 can't keep the windows out of screen grabs, so they close before the
// callback runs and thus before any recording starts.
class DisplayPickerOverlayController : public QObject {
    Q_OBJECT
public:
    using Choice = std::function<void(std::vector<RecordableDisplay>)>;
    explicit DisplayPickerOverlayController(std::shared_ptr<DisplayProvider> displays = {}, QObject *parent = nullptr);
    ~DisplayPickerOverlayController() override;

    void present(const std::vector<RecordableDisplay> &displays, Choice onChoose);
    void dismiss();
    void confirm();
    void cancel();

    std::vector<DisplayPickerOverlayView *> windows() const;
    DisplayPickerStore *store() const { return m_store; }

private:
    std::shared_ptr<DisplayProvider> m_displays;
    std::vector<QPointer<DisplayPickerOverlayView>> m_windows;
    Choice m_onChoose;
    QPointer<DisplayPickerStore> m_store;
};
