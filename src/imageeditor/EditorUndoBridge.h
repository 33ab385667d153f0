#pragma once
#include <QPointer>
#include <QString>
#include <QUndoStack>
#include <functional>

struct AnnotationDocument;

// Mirrors the document's own undo history into a window's QUndoStack, so the
// Edit menu and Ctrl+Z / Ctrl+Shift+Z step through it under each step's name.
// Every command pushed here refers back to the bridge; removing the bridge's
// commands leaves none of a closed editor behind.
class EditorUndoBridge {
public:
    EditorUndoBridge(std::function<void()> undo, std::function<void()> redo);
    ~EditorUndoBridge();

    void setUndoStack(QUndoStack *stack);
    QUndoStack *undoStack() const { return m_stack; }

    // One step for a change that pushed a document snapshot; the change is
    // already applied, so pushing it runs nothing.
    void registerStep(const QString &name);
    // Removes every step of this bridge from its stack.
    void removeSteps();

    void performUndo() const { if (m_undo) m_undo(); }
    void performRedo() const { if (m_redo) m_redo(); }

    // "Rotate", "Crop", "Add Annotation", "Delete Annotation" or "Edit Annotation".
    static QString actionName(const AnnotationDocument &before, const AnnotationDocument &after);

private:
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    QPointer<QUndoStack> m_stack;
};
