/*
 * Narrows and orders the window list for a typed query without changing its input: each list step
 * returns a new list. Filtering and scoring fold case and accents through the same helper, so they
 * compare text alike. The same-application scope and the grouping share one application key, so
 * both tell programs apart in the same way.
 */
#include "switcher/WindowPeekSearch.h"

#include <QHash>
#include <algorithm>

namespace {

// Compares in one Unicode normal form, so composed and decomposed accents meet.
QString folded(const QString &text)
{
    // Both the query and the window texts must pass through here. An e followed by U+0301 becomes
    // the single U+00E9, so either spelling finds the other.
    return text.toLower().normalized(QString::NormalizationForm_C);
}

QString searchText(const WindowPeekEntry &e)
{
    return folded(e.ownerName + QLatin1Char(' ') + e.title + QLatin1Char(' ') + e.bundleID.value_or(QString()));
}

QStringList queryWords(const QString &normalized)
{
    QStringList words;
    QString word;
    for (const QChar c : normalized) {
        if (c.isSpace()) {
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) words << word;
    return words;
}

}  // namespace

QString peekAppKey(const WindowPeekEntry &entry)
{
    // An empty id counts as none. The prefix keeps an owner name from being taken for an id with
    // the same text.
    return entry.bundleID && !entry.bundleID->isEmpty() ? *entry.bundleID : QStringLiteral("name:") + entry.ownerName;
}

QString normalizedPeekQuery(const QString &query)
{
    return folded(query.trimmed());
}

std::vector<WindowPeekEntry> filterPeekEntries(const std::vector<WindowPeekEntry> &entries, WindowPeekScope scope,
                                               const QString &query, std::optional<int32_t> frontmostPID,
                                               int activeScreenIndex)
{
    // The same application is the same program, however many processes it
    // runs in (two terminals, one process each), as the grouping has it.
    std::optional<QString> frontmostApp;
    if (scope == WindowPeekScope::sameApp && frontmostPID) {
        const auto front = std::find_if(entries.begin(), entries.end(),
                                        [&](const WindowPeekEntry &e) { return e.ownerPID == *frontmostPID; });
        // Without a listed window of the frontmost process the key stays unset, and the scope
        // admits by process id alone.
        if (front != entries.end()) frontmostApp = peekAppKey(*front);
    }
    std::vector<WindowPeekEntry> scoped;
    for (const auto &e : entries) {
        bool keep = true;
        switch (scope) {
        case WindowPeekScope::allWindows: break;
        case WindowPeekScope::currentScreen: keep = e.screenIndex == activeScreenIndex; break;
        case WindowPeekScope::sameApp:
            // With no known frontmost process the scope admits every window.
            keep = !frontmostPID || e.ownerPID == *frontmostPID || (frontmostApp && peekAppKey(e) == *frontmostApp);
            break;
        case WindowPeekScope::excludeMinimized: keep = !e.isMinimized; break;
        }
        if (keep) scoped.push_back(e);
    }
    const QString q = normalizedPeekQuery(query);
    if (q.isEmpty()) return scoped;
    const QStringList words = queryWords(q);
    std::vector<WindowPeekEntry> out;
    for (const auto &e : scoped) {
        const QString text = searchText(e);
        // Words may occur in any order and in different fields, so "home files" finds owner Files
        // with title Home.
        if (std::all_of(words.begin(), words.end(), [&](const QString &w) { return text.contains(w); }))
            out.push_back(e);
    }
    return out;
}

int peekMatchScore(const WindowPeekEntry &entry, const QString &query)
{
    const QString q = normalizedPeekQuery(query);
    if (q.isEmpty()) return 0;
    const QString name = folded(entry.displayTitle());
    const QString owner = folded(entry.ownerName);
    // Tests run from strongest to weakest and the first hit decides. The whole query must occur in
    // one piece, so an entry that passed the word filter can still score 0.
    if (name == q) return 400;
    if (name.startsWith(q)) return 300;
    if (owner.startsWith(q)) return 200;
    if (name.contains(q)) return 100;
    if (owner.contains(q)) return 50;
    if (searchText(entry).contains(q)) return 10;
    return 0;
}

std::vector<WindowPeekEntry> rankPeekEntries(const std::vector<WindowPeekEntry> &entries, const QString &query)
{
    if (normalizedPeekQuery(query).isEmpty()) return entries;
    // The score of each entry once; a stable sort keeps equal scores in order.
    std::vector<std::pair<int, size_t>> keyed;
    keyed.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) keyed.emplace_back(peekMatchScore(entries[i], query), i);
    // Scores 100, 300, 100 for entries 0, 1, 2 give the order 1, 0, 2.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<WindowPeekEntry> out;
    out.reserve(entries.size());
    for (const auto &k : keyed) out.push_back(entries[k.second]);
    return out;
}

std::vector<WindowPeekEntry> groupPeekEntriesByApp(const std::vector<WindowPeekEntry> &entries)
{
    QHash<QString, size_t> groupOf;
    // Pointers into the input, which stays unchanged here, so each entry is copied once, at the
    // end.
    std::vector<std::vector<const WindowPeekEntry *>> groups;
    for (const auto &e : entries) {
        const QString key = peekAppKey(e);
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            it = groupOf.insert(key, groups.size());
            groups.emplace_back();
        }
        groups[*it].push_back(&e);
    }
    std::vector<WindowPeekEntry> out;
    out.reserve(entries.size());
    // Input A1, B1, A2 comes out as A1, A2, B1.
    for (const auto &g : groups)
        for (const auto *e : g) out.push_back(*e);
    return out;
}
