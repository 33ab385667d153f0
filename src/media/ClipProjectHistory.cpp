/*
 * Keeps whole-project snapshots on two stacks; undo and redo each pop one stack and push the
 * caller's current project onto the other.
 */
#include "media/ClipProjectHistory.h"

void ClipProjectHistory::record(const ClipProject &current)
{
    undoStack.push_back(current);
    redoStack.clear();
    // The 51st snapshot pushes out the oldest. Undo and redo only move steps between the stacks,
    // so they need no check of their own.
    if (undoStack.size() > kLimit) undoStack.erase(undoStack.begin());
}

std::optional<ClipProject> ClipProjectHistory::undo(const ClipProject &current)
{
    if (undoStack.empty()) return std::nullopt;
    ClipProject previous = std::move(undoStack.back());
    undoStack.pop_back();
    // With A and B on the undo stack and C current, undo returns B and keeps C for redo; the
    // caller must then make B its current project.
    redoStack.push_back(current);
    return previous;
}

std::optional<ClipProject> ClipProjectHistory::redo(const ClipProject &current)
{
    if (redoStack.empty()) return std::nullopt;
    ClipProject next = std::move(redoStack.back());
    redoStack.pop_back();
    undoStack.push_back(current);
    return next;
}
