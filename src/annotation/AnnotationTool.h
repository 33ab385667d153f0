#pragma once
#include "annotation/JsonDecoder.h"

#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

// The tools of the image editor, in palette order.
enum class AnnotationTool {
    select, crop, arrow, line, rectangle, filledRectangle, ellipse, pencil,
    text, highlighter, counter, spotlight, blur, pixelate, colorPicker, ocrArea
};

inline constexpr std::array<AnnotationTool, 16> kAllAnnotationTools = {
    AnnotationTool::select, AnnotationTool::crop, AnnotationTool::arrow, AnnotationTool::line,
    AnnotationTool::rectangle, AnnotationTool::filledRectangle, AnnotationTool::ellipse, AnnotationTool::pencil,
    AnnotationTool::text, AnnotationTool::highlighter, AnnotationTool::counter, AnnotationTool::spotlight,
    AnnotationTool::blur, AnnotationTool::pixelate, AnnotationTool::colorPicker, AnnotationTool::ocrArea};

QString rawValue(AnnotationTool tool);
std::optional<AnnotationTool> annotationToolFromRaw(const QString &raw);
QString title(AnnotationTool tool);
// Names the icon of the tool's palette button (see toolIconPath).
QString symbolName(AnnotationTool tool);
QString hint(AnnotationTool tool);

QJsonValue toJson(AnnotationTool tool);
Decoded<AnnotationTool> annotationToolFromJson(const QJsonValue &value, const QStringList &path = {});

// The bundled icon for a symbol name, as a Qt resource path; empty when no
// icon of that name is bundled.
QString toolIconPath(const QString &symbolName);
