#pragma once
#include "shared/ClipProject.h"

#include <optional>
#include <vector>

// The clip editor's undo and redo snapshots, most recent at the end.
struct ClipProjectHistory {
    static constexpr size_t kLimit = 50;

    std::vector<ClipProject> undoStack;
    std::vector<ClipProject> redoStack;

    // Called by the editor before each change: the current project becomes
    // the newest undo step, redo is forgotten, the oldest step beyond the
    // limit is dropped.
    void record(const ClipProject &current);
    std::optional<ClipProject> undo(const ClipProject &current);
    std::optional<ClipProject> redo(const ClipProject &current);
};
