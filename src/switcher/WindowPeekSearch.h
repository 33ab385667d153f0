#pragma once
#include "switcher/WindowPeekEntry.h"
#include "switcher/WindowPeekEnums.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The pure steps that turn one showing's windows into the list the panel
// shows: scope and word filter, ranking by match, grouping by application.

// The entries the scope admits (the same application: every window of the
// program the frontmost process runs, in whichever process) whose search text (owner, title, bundle,
// lowercased) holds every word of the query; input order kept.
std::vector<WindowPeekEntry> filterPeekEntries(const std::vector<WindowPeekEntry> &entries, WindowPeekScope scope,
                                               const QString &query, std::optional<int32_t> frontmostPID,
                                               int activeScreenIndex);
// Stable sort by `peekMatchScore`, best first; unchanged for an empty query.
std::vector<WindowPeekEntry> rankPeekEntries(const std::vector<WindowPeekEntry> &entries, const QString &query);
// 400 exact title, 300 title prefix, 200 owner prefix, 100 in title, 50 in
// owner, 10 anywhere in the search text, 0 otherwise (and for an empty query).
int peekMatchScore(const WindowPeekEntry &entry, const QString &query);
// Which application an entry's window belongs to: its .desktop id, else its
// owner's name. Processes of one program share it.
QString peekAppKey(const WindowPeekEntry &entry);
// Each application's windows together, applications in order of first appearance.
std::vector<WindowPeekEntry> groupPeekEntriesByApp(const std::vector<WindowPeekEntry> &entries);

// The query trimmed of white space and lowercased.
QString normalizedPeekQuery(const QString &query);
