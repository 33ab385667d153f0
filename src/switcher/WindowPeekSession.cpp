/*
 * Builds and updates one showing of the switcher. Typing changes the query and rebuilds the shown
 * list from the full one, while navigation moves within the shown list. The highlight is an index
 * into that list and marks are entry ids, so each rebuild has to bring both back in line. The
 * release check at the end is separate and remembers only the modifiers last seen.
 */
#include "switcher/WindowPeekSession.h"

#include "switcher/WindowPeekPreferences.h"
#include "switcher/WindowPeekSearch.h"

#include <algorithm>

WindowPeekSession WindowPeekSession::start(std::vector<WindowPeekEntry> entries,
                                           const WindowPeekPreferences &preferences,
                                           const WindowPeekShortcut &shortcut, WindowPeekActivation activation,
                                           std::optional<int32_t> frontmostPID, int activeScreenIndex)
{
    WindowPeekSession s;
    s.entries = std::move(entries);
    s.scope = shortcut.scope;
    s.style = shortcut.styleOverride.value_or(preferences.style);
    s.activation = activation;
    s.autoSize = preferences.autoSize;
    s.searchEnabled = preferences.searchEnabled;
    s.frontmostPID = frontmostPID;
    s.activeScreenIndex = activeScreenIndex;
    s.compactThreshold = preferences.compactThreshold;
    s.forceCompactList = preferences.forceCompactList;
    s.listDirection = preferences.listDirection;
    s.groupByApp = preferences.groupByApp;
    // Comes last because it reads the scope, search and grouping options set above.
    s.refilter(true);
    return s;
}

void WindowPeekSession::refilter(bool resetSelection)
{
    const QString effective = searchEnabled ? query : QString();
    std::vector<WindowPeekEntry> list = filterPeekEntries(entries, scope, effective, frontmostPID, activeScreenIndex);
    list = rankPeekEntries(list, effective);
    // A typed space counts as searching here, though it filters nothing.
    const bool searching = searchEnabled && !query.isEmpty();
    // Grouping would tear the ranked order apart, so it applies only while nothing is typed.
    if (groupByApp && !searching) list = groupPeekEntriesByApp(list);
    filtered = std::move(list);

    QStringList kept;
    for (const QString &id : markedIDs)
        if (std::any_of(filtered.begin(), filtered.end(), [&](const WindowPeekEntry &e) { return e.id == id; }))
            kept << id;
    markedIDs = kept;

    // Without a reset, a shorter list pulls the highlight to its end: index 5 with 3 entries left
    // becomes 2. For an empty list index 0 points at nothing, which is why selectedEntry checks
    // the range.
    if (filtered.empty() || resetSelection) selectedIndex = 0;
    else selectedIndex = std::min(selectedIndex, static_cast<int>(filtered.size()) - 1);
}

std::optional<WindowPeekEntry> WindowPeekSession::selectedEntry() const
{
    if (selectedIndex < 0 || selectedIndex >= static_cast<int>(filtered.size())) return std::nullopt;
    return filtered[static_cast<size_t>(selectedIndex)];
}

void WindowPeekSession::typeCharacter(const QString &character)
{
    if (!searchEnabled || mode == WindowPeekMode::arrange || character.isEmpty()) return;
    if (character == QChar(0x08) || character == QChar(0x7F)) {
        if (!query.isEmpty()) {
            // The last user-perceived character, not the last code unit.
            int cut = query.size() - 1;
            if (cut > 0 && query.at(cut).isLowSurrogate() && query.at(cut - 1).isHighSurrogate()) --cut;
            // Steps back over combining marks to their base: for a, e, U+0301 the cut goes from 2
            // to 1 and leaves a.
            while (cut > 0 && query.at(cut).category() >= QChar::Mark_NonSpacing &&
                   query.at(cut).category() <= QChar::Mark_Enclosing)
                --cut;
            query.truncate(cut);
        }
        refilter(true);
        return;
    }
    // Only the first code point decides, read as UCS-4 so that a surrogate pair counts as one
    // letter; the whole string is then appended.
    const char32_t first = character.toUcs4().value(0);
    const bool letterOrNumber = QChar::isLetterOrNumber(first);
    const bool allowed = first == U' ' || first == U'-' || first == U'_' || first == U'.';
    if (!letterOrNumber && !allowed) return;
    query += character;
    refilter(true);
}

void WindowPeekSession::enterArrangeMode()
{
    mode = WindowPeekMode::arrange;
    if (!markedIDs.isEmpty()) return;
    if (selectedIndex >= 0 && selectedIndex < static_cast<int>(filtered.size())) {
        markedIDs = {filtered[static_cast<size_t>(selectedIndex)].id};
    } else if (!filtered.empty()) {
        markedIDs = {filtered.front().id};
        selectedIndex = 0;
    }
}

void WindowPeekSession::toggleMark(const QString &entryID)
{
    const qsizetype at = markedIDs.indexOf(entryID);
    if (at >= 0) markedIDs.removeAt(at);
    else markedIDs << entryID;
}

std::vector<WindowPeekEntry> WindowPeekSession::markedEntries() const
{
    std::vector<WindowPeekEntry> out;
    // Follows the order of marking, not of the list; ids without a shown entry are skipped.
    for (const QString &id : markedIDs) {
        auto it = std::find_if(filtered.begin(), filtered.end(), [&](const WindowPeekEntry &e) { return e.id == id; });
        if (it != filtered.end()) out.push_back(*it);
    }
    return out;
}

void WindowPeekSession::move(WindowPeekNavDirection direction, const QSizeF &panelSize)
{
    if (filtered.empty()) return;
    const QSizeF size = panelSize.isValid() && !panelSize.isEmpty()
                            ? panelSize
                            : QSizeF(kWindowPeekFallbackPanelWidth, kWindowPeekFallbackPanelHeight);
    // The column count comes from the layout for this size, so up and down match the drawn rows
    // only if the caller passes the size of the panel shown.
    selectedIndex = peekIndexAfterMove(selectedIndex, static_cast<int>(filtered.size()), layout(size).columns, direction);
}

int peekIndexAfterMove(int current, int count, int columns, WindowPeekNavDirection direction)
{
    if (count < 1) return 0;
    const int n = count;
    // Brings an index outside the list into range: -1 of 5 becomes 4.
    const int i = ((current % n) + n) % n;
    const int c = columns >= 2 ? columns : 1;
    switch (direction) {
    case WindowPeekNavDirection::next:
    case WindowPeekNavDirection::right: return (i + 1) % n;
    case WindowPeekNavDirection::previous:
    case WindowPeekNavDirection::left: return (i - 1 + n) % n;
    case WindowPeekNavDirection::up:
        if (i - c >= 0) return i - c;
        // Same column in the last row, or the last entry if that row is shorter: with 10 entries
        // in 4 columns, 1 goes to 9, and 3 would reach 11 and is held at 9.
        return std::min(((n - 1) / c) * c + (i % c), n - 1);
    case WindowPeekNavDirection::down:
        if (i + c < n) return i + c;
        return i % c;
    }
    return i;
}

bool WindowPeekReleaseTracker::update(HotkeyModifiers current)
{
    // Compares with the previous update, so held may be replaced only afterwards. With Ctrl and
    // Alt required, letting go of Ctrl reports the release; letting go of Alt next does not, as
    // the stored state already lacks Ctrl.
    const bool release = activation == WindowPeekActivation::releaseToSelect && !required.isEmpty() &&
                         held.contains(required) && !current.contains(required);
    held = current;
    return release;
}
