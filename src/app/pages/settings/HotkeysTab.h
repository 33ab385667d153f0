#pragma once
#include "app/coordinator/AppState.h"
#include "hotkeys/HotkeyConflict.h"
#include "hotkeys/HotkeyPreset.h"
#include "hotkeys/HotkeyUnavailability.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class HotkeyBindingRow;
class QLabel;
class QVBoxLayout;

// One line of the Conflicts section.
struct ConflictMessage {
    QString id;
    QString message;
    bool operator==(const ConflictMessage &) const = default;
};

// The Hotkeys tab: presets, the conflicts, and one row per binding with an
// in-place recorder. Every change is saved and registered again at once.
// While a row records, the global hot keys are released, so a bound
// combination reaches the recorder instead of its action.
class HotkeysTab : public QWidget {
    Q_OBJECT
public:
    explicit HotkeysTab(AppState &state, QWidget *parent = nullptr);

    const std::optional<QString> &recordingBindingID() const { return m_recordingBindingID; }

    void applyPreset(HotkeyPreset preset);
    // Applies the preset, after asking first when it would replace
    // shortcuts the user set.
    void choosePreset(HotkeyPreset preset);
    // The shortcuts no preset gives: the ones the user set.
    int ownBindingCount() const;
    void beginRecording(const QString &bindingID);
    void cancelRecording();
    void commitRecording(const HotkeyBinding &binding, const QString &key, HotkeyModifiers modifiers);
    void clearBinding(const QString &bindingID);
    QList<ConflictMessage> conflictMessages() const;
    void refreshSystemShortcuts();
    void endRecordingOnLeave();

    // A combination the recorder caught: kept when it can work; otherwise
    // the row keeps recording and says why it can't.
    void takeRecorded(const HotkeyBinding &binding, const QString &key, HotkeyModifiers modifiers);

    HotkeyBindingRow *row(const QString &bindingID) const;
    // The Conflicts section, none while there is no conflict.
    QWidget *conflictsSection() const { return m_conflicts; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void rebuildIfChanged();
    std::optional<QString> availabilityText(const HotkeyBinding &binding, const QList<HotkeyConflict> &conflicts) const;
    void setRecording(std::optional<QString> id);

    AppState &m_state;
    std::optional<QString> m_recordingBindingID;
    // What the recording row shows instead of its prompt after a refusal.
    std::optional<QString> m_recordingRefusal;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_superKeyNotice = nullptr;
    QPointer<QWidget> m_conflicts;
    QPointer<QWidget> m_bindings;
    QList<HotkeyBindingRow *> m_rows;
    // What the rows were last built from.
    std::optional<HotkeyRegistry> m_shownHotkeys;
    QHash<QString, HotkeyUnavailability> m_shownUnavailable;
    QList<SystemShortcutCatalog::Shortcut> m_shownSystem;
    std::optional<QString> m_shownRecording;
    std::optional<QString> m_shownRefusal;
    QPointer<QWidget> m_presetQuestion;
};
