/*
 * Turns each recorded document change into a command on a QUndoStack. The commands carry no
 * document data: undo and redo call back through the bridge, and the document steps through its
 * own history. Both histories must therefore advance together, one command for each snapshot.
 */
#include "imageeditor/EditorUndoBridge.h"

#include "annotation/AnnotationDocument.h"

namespace {

class BridgeStep : public QUndoCommand {
public:
    BridgeStep(const EditorUndoBridge *bridge, const QString &name) : QUndoCommand(name), m_bridge(bridge) {}
    void undo() override { m_bridge->performUndo(); }
    void redo() override
    {
        // QUndoStack::push runs redo at once; the change it records is done.
        if (m_pushed) m_bridge->performRedo();
        m_pushed = true;
    }

private:
    // Not owned. The bridge's destructor clears the stack, so no command is left there with a
    // dangling pointer.
    const EditorUndoBridge *m_bridge;
    bool m_pushed = false;
};

}  // namespace

EditorUndoBridge::EditorUndoBridge(std::function<void()> undo, std::function<void()> redo)
    : m_undo(std::move(undo)), m_redo(std::move(redo))
{
}

EditorUndoBridge::~EditorUndoBridge() { removeSteps(); }

void EditorUndoBridge::setUndoStack(QUndoStack *stack) { m_stack = stack; }

void EditorUndoBridge::registerStep(const QString &name)
{
    // The stack takes ownership of the command and, as with any push, drops the commands that
    // could still have been redone. With no stack set, nothing is recorded.
    if (m_stack) m_stack->push(new BridgeStep(this, name));
}

void EditorUndoBridge::removeSteps()
{
    // The stack holds only this editor's steps while the editor is open.
    if (m_stack) m_stack->clear();
}

// The order of the tests matters, since one change can meet several. Rotating a cropped picture
// moves the crop too, yet is named "Rotate" because the turns are compared first.
QString EditorUndoBridge::actionName(const AnnotationDocument &before, const AnnotationDocument &after)
{
    if (before.rotationQuarterTurns != after.rotationQuarterTurns) return QStringLiteral("Rotate");
    if (before.cropRect != after.cropRect) return QStringLiteral("Crop");
    if (after.elements.size() > before.elements.size()) return QStringLiteral("Add Annotation");
    if (after.elements.size() < before.elements.size()) return QStringLiteral("Delete Annotation");
    return QStringLiteral("Edit Annotation");
}
