/*
 * Shows the presets, the conflicts and a row for each binding, and carries edits back to AppState.
 * An edit copies the registry, changes the copy, stores it and calls applyHotkeys() so that the
 * new set is registered. The display is rebuilt as a whole, not patched: rebuildIfChanged()
 * compares the state with a snapshot of what was last shown and calls rebuild() when they differ.
 * Recording is tracked by a binding id plus an optional refusal text, and it goes together with
 * suspending the global hot keys, so each way out of a recording must lift that suspension.
 */
#include "app/pages/settings/HotkeysTab.h"

#include "app/look/PageStyle.h"
#include "app/pages/settings/HotkeyBindingRow.h"
#include "app/pages/settings/SettingsForm.h"
#include "hotkeys/HotkeyAction.h"
#include "hotkeys/HotkeyConflict.h"
#include "hotkeys/HotkeyKeyNames.h"

#include <QGuiApplication>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

using namespace pagestyle;

HotkeysTab::HotkeysTab(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    identify(this, QStringLiteral("settingsHotkeys"));
    m_column = settingsform::scrollingColumn(this);

    auto *presets = settingsform::section(QStringLiteral("Presets"));
    auto *presetRows = settingsform::rows(presets);
    presetRows->addWidget(settingsform::note(
        QStringLiteral("Presets replace every binding. Customize individual rows below afterward. Changes save automatically."),
        ThemePalette::inkMuted(), 12));
    auto *buttons = new QHBoxLayout;
    for (HotkeyPreset preset : hotkeypreset::allCases()) {
        auto *button = new QPushButton(hotkeypreset::title(preset));
        button->setObjectName(hotkeypreset::accessibilityIdentifier(preset));
        // The preset is captured by value, since the loop variable is gone by the time the button
        // is clicked.
        connect(button, &QPushButton::clicked, this, [this, preset] { choosePreset(preset); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    presetRows->addLayout(buttons);
    m_column->addWidget(presets);

    auto *helpSection = settingsform::section();
    auto *help = settingsform::note(
        QStringLiteral("Vellumark flags duplicate bindings and well-known shortcuts (like Ctrl+C for Copy). A shortcut "
                       "that another program already holds shows under its row — if something else still runs, pick a "
                       "different chord."),
        ThemePalette::inkMuted(), 12);
    help->setObjectName(QStringLiteral("hotkeyConflictHelp"));
    auto *helpRows = settingsform::rows(helpSection);
    helpRows->addWidget(help);
    m_superKeyNotice = settingsform::note(QString(), ThemePalette::danger(), 12);
    m_superKeyNotice->setObjectName(QStringLiteral("hotkeySuperKeyNotice"));
    m_superKeyNotice->hide();
    helpRows->addWidget(m_superKeyNotice);
    m_column->addWidget(helpSection);
    // The stretch must be the last item before the first rebuild(), which places its sections at
    // one position before the end.
    m_column->addStretch(1);

    // The guarded version is connected, so a signal that alters nothing shown here leaves the
    // rows, and the focus of a running recorder, in place.
    connect(&m_state, &AppState::changed, this, &HotkeysTab::rebuildIfChanged);
    // Every registration (the monitor reports refused combinations after it).
    connect(&m_state, &AppState::hotkeysRegistered, this, &HotkeysTab::rebuildIfChanged);
    // The user may come back from changing shortcuts in the desktop's settings, so they are read
    // again on activation. A hidden tab skips this, because showEvent() does it later.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible()) refreshSystemShortcuts();
    });
    rebuild();
}

void HotkeysTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshSystemShortcuts();
}

// Leaving the tab must end a recording; otherwise the global hot keys would stay suspended with no
// recorder in sight.
void HotkeysTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    endRecordingOnLeave();
}

// Clears the refusal along with the id, so that a message from one recording does not appear in
// the next. Suspending the hot keys is left to the callers.
void HotkeysTab::setRecording(std::optional<QString> id)
{
    m_recordingBindingID = std::move(id);
    m_recordingRefusal.reset();
    rebuildIfChanged();
}

void HotkeysTab::beginRecording(const QString &bindingID)
{
    setRecording(bindingID);
    // The program's own shortcuts have to be released, or pressing one that is already bound would
    // run its action instead of reaching the recorder.
    m_state.setHotkeysSuspended(true);
}

void HotkeysTab::cancelRecording()
{
    setRecording(std::nullopt);
    m_state.setHotkeysSuspended(false);
}

void HotkeysTab::endRecordingOnLeave()
{
    // Without a recording there is nothing to undo, and the suspension state is left as it is.
    if (!m_recordingBindingID) return;
    cancelRecording();
}

// The binding keeps its id and action and gets the new key and modifiers. The new set is stored
// and applied first, then the recording ends and the suspension is lifted. Conflicts do not stop
// the commit; they are shown afterwards.
void HotkeysTab::commitRecording(const HotkeyBinding &binding, const QString &key, HotkeyModifiers modifiers)
{
    HotkeyRegistry registry = m_state.hotkeys();
    registry.upsert(HotkeyBinding{binding.id, binding.action, key, modifiers});
    m_state.setHotkeys(registry);
    m_state.hotkeyRouting().applyHotkeys();
    setRecording(std::nullopt);
    m_state.setHotkeysSuspended(false);
}

void HotkeysTab::takeRecorded(const HotkeyBinding &binding, const QString &key, HotkeyModifiers modifiers)
{
    // The program's own grabs are released while a row records, so what is
    // held now is held by the desktop or another program.
    if (const auto refusal = m_state.hotkeyRouting().recordingIssue(key, modifiers)) {
        // The recording id and the suspension stay as they are, so the user can try again at once.
        // The new text differs from the one shown, which makes rebuildIfChanged() replace the row;
        // the same refusal twice in a row changes nothing.
        m_recordingRefusal = HotkeyBindingRow::recordingPrompt(refusal, key, modifiers);
        rebuildIfChanged();
        return;
    }
    commitRecording(binding, key, modifiers);
}

// Ends a recording on whichever row has it, not just on the cleared one. The binding stays in the
// list with an empty key, so its row remains and offers “Set…”. An unknown id leaves the bindings
// as they were.
void HotkeysTab::clearBinding(const QString &bindingID)
{
    setRecording(std::nullopt);
    m_state.setHotkeysSuspended(false);
    HotkeyRegistry registry = m_state.hotkeys();
    for (HotkeyBinding &b : registry.bindings) {
        if (b.id != bindingID) continue;
        b.keyEquivalent.clear();
        b.modifiers = HotkeyModifiers();
        break;
    }
    m_state.setHotkeys(registry);
    m_state.hotkeyRouting().applyHotkeys();
}

void HotkeysTab::applyPreset(HotkeyPreset preset)
{
    setRecording(std::nullopt);
    m_state.setHotkeysSuspended(false);
    // Starts from a new registry, not from a copy of the current one, so no earlier binding
    // survives.
    HotkeyRegistry registry;
    registry.bindings = hotkeypreset::bindings(preset);
    m_state.setHotkeys(registry);
    m_state.hotkeyRouting().applyHotkeys();
}

int HotkeysTab::ownBindingCount() const
{
    // A binding is the user's own when no preset gives that action that key.
    int own = 0;
    // Each binding is checked against all presets, not one in particular. A mix of one binding
    // from one preset and one from another therefore still counts as 0.
    for (const HotkeyBinding &b : m_state.hotkeys().bindings) {
        const bool fromAPreset = std::any_of(hotkeypreset::allCases().begin(), hotkeypreset::allCases().end(),
                                             [&](HotkeyPreset p) { return hotkeypreset::bindings(p).contains(b); });
        if (!fromAPreset) ++own;
    }
    return own;
}

void HotkeysTab::choosePreset(HotkeyPreset preset)
{
    // Choosing a preset ends a recording whatever the answer to the question.
    setRecording(std::nullopt);
    m_state.setHotkeysSuspended(false);
    const int own = ownBindingCount();
    // With nothing of the user's own to lose, the preset is applied without asking.
    if (own == 0) return applyPreset(preset);
    // A question is already open, so a second one is not stacked on it. The QPointer becomes null
    // when the box deletes itself on closing, which allows the next question.
    if (m_presetQuestion) return;
    auto *question = new QMessageBox(QMessageBox::Question, QStringLiteral("Replace your shortcuts?"),
                                     QStringLiteral("Replace your shortcuts with “%1”?").arg(hotkeypreset::title(preset)),
                                     QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("hotkeyPresetConfirm"));
    question->setTextFormat(Qt::PlainText);
    question->setInformativeText(
        (own == 1 ? QStringLiteral("1 shortcut you set yourself is replaced too.")
                  : QStringLiteral("%1 shortcuts you set yourself are replaced too.").arg(own)) +
        QStringLiteral(" This can't be undone."));
    QPushButton *replace = question->addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    replace->setObjectName(QStringLiteral("hotkeyPresetReplace"));
    QPushButton *keep = question->addButton(QStringLiteral("Keep My Shortcuts"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("hotkeyPresetKeep"));
    // Enter and Esc both lead to keeping the shortcuts; replacing them takes a deliberate choice
    // of the other button.
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::buttonClicked, this, [this, replace, preset](QAbstractButton *clicked) {
        if (clicked == replace) applyPreset(preset);
    });
    m_presetQuestion = question;
    // open() returns at once instead of waiting, so the answer arrives through the buttonClicked
    // handler above. That is why the handler holds its own copies of the preset and the button
    // pointer.
    question->open();
}

void HotkeysTab::refreshSystemShortcuts() { m_state.hotkeyRouting().refreshDesktopShortcuts(); }

// Finds the binding behind each conflict to name its action and shortcut. A system conflict reads
// as action, shortcut and message; other kinds read as shortcut and the two titles. If the id is
// not found, the bare conflict message is used. Lines with identical text are kept once, in the
// order first met, and the text doubles as the line's id.
QList<ConflictMessage> HotkeysTab::conflictMessages() const
{
    const QList<HotkeyBinding> &bindings = m_state.hotkeys().bindings;
    QList<ConflictMessage> out;
    QSet<QString> seen;
    for (const HotkeyConflict &conflict : HotkeyConflict::detectAll(bindings)) {
        const auto it = std::find_if(bindings.begin(), bindings.end(),
                                     [&](const HotkeyBinding &b) { return b.id == conflict.bindingID; });
        QString text;
        if (it == bindings.end()) {
            text = conflict.message();
        } else if (conflict.kind == HotkeyConflict::Kind::system) {
            text = hotkeyaction::title(it->action) + QStringLiteral(" (") + formatHotkey(it->keyEquivalent, it->modifiers) +
                   QStringLiteral("): ") + conflict.message();
        } else {
            text = formatHotkey(it->keyEquivalent, it->modifiers) + QStringLiteral(": ") + hotkeyaction::title(it->action) +
                   QStringLiteral(" and ") + conflict.title;
        }
        if (seen.contains(text)) continue;
        seen.insert(text);
        out.append({text, text});
    }
    return out;
}

// Gives the text under a row, or none when the binding has no known issue. The holder of the same
// key is passed along in each case, though just the sameKey text uses it.
std::optional<QString> HotkeysTab::availabilityText(const HotkeyBinding &binding,
                                                    const QList<HotkeyConflict> &conflicts) const
{
    const HotkeyRouting &routing = m_state.hotkeyRouting();
    const auto issue = routing.hotkeyAvailabilityIssue(binding);
    if (!issue) return std::nullopt;
    // A binding on the very combination of another one says so among its
    // conflicts already.
    const bool duplicate = std::any_of(conflicts.begin(), conflicts.end(), [](const HotkeyConflict &c) {
        return c.kind == HotkeyConflict::Kind::duplicate;
    });
    if (*issue == HotkeyAvailabilityIssue::sameKey && duplicate) return std::nullopt;
    return HotkeyBindingRow::unavailableText(*issue, binding, routing.sameKeyHolder(binding));
}

// Returns null for an unknown id. The pointer is good until the next rebuild, which replaces the
// rows, so callers should look it up again rather than keep it.
HotkeyBindingRow *HotkeysTab::row(const QString &bindingID) const
{
    for (HotkeyBindingRow *r : m_rows)
        if (r->binding().id == bindingID) return r;
    return nullptr;
}

void HotkeysTab::rebuildIfChanged()
{
    // Each value compared here must also be recorded at the top of rebuild(). One missing there
    // would keep differing and cause a rebuild on each signal, and one missing here would leave
    // the rows stale.
    if (m_shownHotkeys == m_state.hotkeys() && m_shownUnavailable == m_state.hotkeyUnavailability() &&
        m_shownSystem == m_state.desktopShortcuts() && m_shownRecording == m_recordingBindingID &&
        m_shownRefusal == m_recordingRefusal)
        return;
    rebuild();
}

void HotkeysTab::rebuild()
{
    m_shownHotkeys = m_state.hotkeys();
    m_shownUnavailable = m_state.hotkeyUnavailability();
    m_shownSystem = m_state.desktopShortcuts();
    m_shownRecording = m_recordingBindingID;
    m_shownRefusal = m_recordingRefusal;

    const QString superKeyNotice = m_state.hotkeyRouting().superKeyNotice();
    m_superKeyNotice->setText(superKeyNotice + QStringLiteral(" Pick shortcuts without Super below."));
    // The sentence added above makes the label's text non-empty in any case, so visibility is
    // decided by the notice itself.
    m_superKeyNotice->setVisible(!superKeyNotice.isEmpty());

    // The old rows may be running the handler that led here (a recorder's key
    // press, a Clear button), so they go on a later turn.
    for (QPointer<QWidget> old : {m_conflicts, m_bindings}) {
        if (!old) continue;
        old->hide();
        old->deleteLater();
    }
    // Emptied at once, although the widgets live a little longer, so that row() cannot return one
    // that is about to be deleted.
    m_rows.clear();
    // With just the presets, the help and the stretch, the count is 3 and this gives 2. A
    // Conflicts section goes in at 2, the count becomes 4, and the bindings then go in at 3. Old
    // sections awaiting deletion still count, but they come before the stretch too.
    const int insertAt = m_column->count() - 1;  // before the closing stretch

    const QList<ConflictMessage> messages = conflictMessages();
    if (!messages.isEmpty()) {
        auto *section = settingsform::section(QStringLiteral("Conflicts"));
        section->setObjectName(QStringLiteral("hotkeyConflicts"));
        auto *rows = settingsform::rows(section);
        for (const ConflictMessage &m : messages) {
            auto *line = label(m.message, systemFont(12), ThemePalette::danger());
            line->setWordWrap(true);
            rows->addWidget(line);
        }
        m_conflicts = section;
        m_column->insertWidget(insertAt, section);
    }

    auto *section = settingsform::section(QStringLiteral("Bindings"));
    section->setObjectName(QStringLiteral("hotkeyBindings"));
    auto *rows = settingsform::rows(section);
    const QList<HotkeyBinding> &bindings = m_state.hotkeys().bindings;
    HotkeyBindingRow *recordingRow = nullptr;
    for (const HotkeyBinding &binding : bindings) {
        // An empty optional equals no id, so without a recording each row takes its normal form.
        const bool recording = m_recordingBindingID == binding.id;
        const QString id = binding.id;
        HotkeyBindingRow::Actions actions;
        actions.onStartRecording = [this, id] { beginRecording(id); };
        actions.onCancelRecording = [this] { cancelRecording(); };
        actions.onClear = [this, id] { clearBinding(id); };
        // Holds a copy of the binding, because the registry it came from may be replaced while the
        // row still exists. The callbacks above copy the id for the same reason.
        actions.onCapture = [this, binding](const QString &key, HotkeyModifiers modifiers) {
            takeRecorded(binding, key, modifiers);
        };
        const QList<HotkeyConflict> conflicts = HotkeyConflict::detect(binding, bindings);
        std::optional<QString> issueText;
        if (!recording) issueText = availabilityText(binding, conflicts);
        std::optional<QString> prompt;
        // The text of a refusal replaces the usual prompt; without one, the default invitation to
        // type is shown.
        if (recording) prompt = m_recordingRefusal.value_or(HotkeyBindingRow::recordingPrompt());
        auto *row = new HotkeyBindingRow(binding, conflicts, issueText, prompt, std::move(actions));
        rows->addWidget(row);
        m_rows << row;
        if (recording) recordingRow = row;
    }
    m_bindings = section;
    // The count is taken again because a Conflicts section may have been inserted since insertAt
    // was computed.
    m_column->insertWidget(m_column->count() - 1, section);
    // The catcher is new after each rebuild and starts without focus. It needs the focus to
    // receive key presses, so a rebuild during a recording has to hand it over again.
    if (recordingRow && recordingRow->catcher()) recordingRow->catcher()->setFocus();
}
