/*
 * Holds the fixed texts of the annotation tools, converts tools to and from their stored names,
 * and finds the icon file for a symbol name. The text getters share one table indexed by the
 * tool's enum value, and decoding searches the same names, so reading and writing cannot drift
 * apart.
 */
#include "annotation/AnnotationTool.h"

#include <QFile>

namespace {
struct ToolTexts {
    const char *raw;
    const char *title;
    const char *symbol;
    const char *hint;
};

// The rows must follow the declaration order of AnnotationTool, one per value: a swapped row gives
// a tool the wrong texts, and a missing one makes the index run past the end. The table is static,
// so the returned reference stays valid.
const ToolTexts &texts(AnnotationTool tool)
{
    static const ToolTexts table[] = {
        {"select", "Select", "cursorarrow", "Select an annotation"},
        {"crop", "Crop", "crop", "Drag to choose what to keep · drag the handles to adjust · Enter to apply"},
        {"arrow", "Arrow", "arrow.up.right", "Drag from start to tip"},
        {"line", "Line", "line.diagonal", "Drag to draw a line"},
        {"rectangle", "Rectangle", "rectangle", "Drag to draw a rectangle"},
        {"filledRectangle", "Filled Rectangle", "rectangle.fill", "Drag to draw a rectangle"},
        {"ellipse", "Ellipse", "circle", "Drag to draw an ellipse"},
        {"pencil", "Pencil", "scribble.variable", "Draw freehand"},
        {"text", "Text", "textformat", "Click to type · drag to move · handle to rotate"},
        {"highlighter", "Highlighter", "highlighter", "Highlight — use shape menu for marker stroke"},
        {"counter", "Counter", "number.circle", "Click to place the next step marker"},
        {"spotlight", "Focus", "circle.dashed", "Dims everything except the area you drag"},
        {"blur", "Blur", "drop.circle", "Soft blur — hides detail but keeps shape"},
        {"pixelate", "Pixelate", "square.grid.3x3.fill", "Pixel mosaic — stronger redaction than blur"},
        {"colorPicker", "Eyedropper", "eyedropper", "Sample a color, or use the color well"},
        {"ocrArea", "OCR Area", "text.viewfinder", "Drag an area to copy text from"},
    };
    return table[static_cast<int>(tool)];
}
}  // namespace

QString rawValue(AnnotationTool tool) { return QString::fromUtf8(texts(tool).raw); }
QString title(AnnotationTool tool) { return QString::fromUtf8(texts(tool).title); }
QString symbolName(AnnotationTool tool) { return QString::fromUtf8(texts(tool).symbol); }
// Some hints contain characters outside ASCII, such as the middle dot, so the bytes must be read
// as UTF-8.
QString hint(AnnotationTool tool) { return QString::fromUtf8(texts(tool).hint); }

std::optional<AnnotationTool> annotationToolFromRaw(const QString &raw)
{
    // Compares exact names; one that matches no tool gives nullopt.
    for (AnnotationTool t : kAllAnnotationTools)
        if (rawValue(t) == raw) return t;
    return std::nullopt;
}

QJsonValue toJson(AnnotationTool tool) { return rawValue(tool); }

Decoded<AnnotationTool> annotationToolFromJson(const QJsonValue &value, const QStringList &path)
{
    return decodeRawString<AnnotationTool>(value, path, annotationToolFromRaw);
}

QString toolIconPath(const QString &symbolName)
{
    // The resources live in this static library; make sure they are registered
    // before the first lookup.
    static const bool registered = [] {
        // The linker can drop a static library's resource registration when nothing refers to it,
        // so it is requested explicitly. The static local makes this happen once, even with
        // several threads.
        Q_INIT_RESOURCE(annotation);
        return true;
    }();
    Q_UNUSED(registered);
    const QString path = QStringLiteral(":/annotation/icons/%1.svg").arg(symbolName);
    // A symbol without an icon gives an empty string, which callers can test for; "crop" is looked
    // up as ":/annotation/icons/crop.svg".
    return QFile::exists(path) ? path : QString();
}
