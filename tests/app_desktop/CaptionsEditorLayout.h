#pragma once
// Where the clip editor's controls lie in a real program's editor window:
// the same editor is laid out here, unseen, at the window's size, with the
// status line the real one shows (its wrapping moves the rows above it).
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipEditorView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QWidget>
#include <optional>

namespace captionslayout {

// The centre of the widget named `objectName` (a check box's box), in pixels
// of the editor window's client area.
inline std::optional<QPoint> editorWidgetOffset(QSize clientSize, const QString &objectName,
                                                const std::optional<QString> &status = std::nullopt,
                                                bool withCaptions = false)
{
    ClipEditorSession session;
    session.id = QUuid::createUuid();
    session.sourceURL = QStringLiteral("/nowhere/talk.mov");
    session.project = ClipProject::make(session.sourceURL, 15, 8);
    if (withCaptions) session.subtitles = SubtitleProject{{SubtitleCue{QUuid::createUuid(), 1, 2, QStringLiteral("x")}}};
    ClipEditorModel model(session, {});
    ClipEditorView::Hooks hooks;
    hooks.saveAs = [](ClipExportFormat) {};
    ClipEditorView view(model, hooks);
    model.setStatusMessage(status);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(clientSize);
    view.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *widget = view.findChild<QWidget *>(objectName);
    if (!widget || !widget->isVisible()) return std::nullopt;
    if (qobject_cast<QCheckBox *>(widget)) return widget->mapTo(&view, QPoint(8, widget->height() / 2));
    return widget->mapTo(&view, widget->rect().center());
}

}  // namespace captionslayout
