/*
 * Writes annotation elements as JSON and reads them back with errors that name the place of the
 * fault. An element is an object of id, kind, color and strokeWidth, and its kind is a nested
 * object with a single key, the case name, holding that case's fields. Writing picks the name by
 * the variant's index, and reading picks the case by the name's position in the same list, so the
 * variant, the name list and the switch must keep one order.
 */
#include "annotation/AnnotationElement.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {
const QString kStart = QStringLiteral("start");
const QString kEnd = QStringLiteral("end");
const QString kRect = QStringLiteral("rect");
// The key under which highlighter, spotlight, blur and pixelate all store their region. Changing
// it would make elements already written in these kinds unreadable.
const QString kRegion = QStringLiteral("_0");

// Joins several lambdas into one callable for std::visit. The visit compiles only if each kind of
// the variant is accepted by one of them, so a new kind cannot be forgotten when writing.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

QJsonArray pointsToJson(const QList<AnnotationPoint> &points)
{
    QJsonArray a;
    for (const AnnotationPoint &p : points) a.append(p.toJson());
    return a;
}

// Stricter than QUuid::fromString, which also takes an id in braces and answers unreadable text
// with a null id instead of an error. Hex digits of either case pass.
bool isUuidText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return pattern.match(text).hasMatch();
}
}  // namespace

const QStringList &annotationKindCaseNames()
{
    // The order is a contract: position 4 is "pencil", which must be the variant's alternative 4
    // and case 4 in kindFromJson. Insert a name in the middle only together with the other two, or
    // elements will be written under a wrong name.
    static const QStringList names = {
        QStringLiteral("arrow"),  QStringLiteral("line"),        QStringLiteral("rectangle"),
        QStringLiteral("ellipse"), QStringLiteral("pencil"),     QStringLiteral("text"),
        QStringLiteral("highlighter"), QStringLiteral("counter"), QStringLiteral("spotlight"),
        QStringLiteral("blur"),   QStringLiteral("pixelate")};
    return names;
}

QString caseName(const AnnotationElement::Kind &kind) { return annotationKindCaseNames().at(int(kind.index())); }

QJsonObject AnnotationElement::kindToJson(const Kind &kind)
{
    // Only the fields are built here; the case name is wrapped around them at the end. A line thus
    // becomes {"line": {"start": ..., "end": ...}}.
    const QJsonObject payload = std::visit(
        Overloaded{
            [](const Arrow &k) { return QJsonObject{{kStart, k.start.toJson()}, {kEnd, k.end.toJson()}}; },
            [](const Line &k) { return QJsonObject{{kStart, k.start.toJson()}, {kEnd, k.end.toJson()}}; },
            [](const Rectangle &k) {
                return QJsonObject{{kRect, k.rect.toJson()}, {QStringLiteral("filled"), k.filled}};
            },
            [](const Ellipse &k) { return QJsonObject{{kRect, k.rect.toJson()}}; },
            [](const Pencil &k) { return QJsonObject{{QStringLiteral("points"), pointsToJson(k.points)}}; },
            [](const Text &k) {
                return QJsonObject{{QStringLiteral("origin"), k.origin.toJson()},
                                   {QStringLiteral("value"), k.value},
                                   {QStringLiteral("style"), k.style.toJson()}};
            },
            [](const Highlighter &k) { return QJsonObject{{kRegion, k.region.toJson()}}; },
            [](const Counter &k) {
                return QJsonObject{{QStringLiteral("center"), k.center.toJson()},
                                   {QStringLiteral("index"), k.index},
                                   {QStringLiteral("style"), rawValue(k.style)}};
            },
            [](const Spotlight &k) { return QJsonObject{{kRegion, k.region.toJson()}}; },
            [](const Blur &k) { return QJsonObject{{kRegion, k.region.toJson()}, {QStringLiteral("secure"), k.secure}}; },
            [](const Pixelate &k) {
                return QJsonObject{{kRegion, k.region.toJson()}, {QStringLiteral("blockSize"), k.blockSize}};
            },
        },
        kind);
    return QJsonObject{{caseName(kind), payload}};
}

Decoded<AnnotationElement::Kind> AnnotationElement::kindFromJson(const QJsonValue &value, const QStringList &path)
{
    // Settles which case is present before any field is read, since the name decides which fields
    // to expect.
    const Decoded<QString> name = decodeCaseName(value, annotationKindCaseNames(), path);
    if (!name) return std::unexpected(name.error());
    // The decoder works on the object under the case name, and the name joins the path, so an
    // error in a field is reported below kind and, for example, arrow.
    JsonDecoder d(value.toObject().value(*name), path + QStringList{*name});
    Kind kind;
    // For "blur" the position is 9, so the region and the secure flag are read. Failures in the
    // fields are not checked case by case but gathered in the decoder and tested once after the
    // switch.
    switch (annotationKindCaseNames().indexOf(*name)) {
    case 0: kind = Arrow{d.decode<AnnotationPoint>(kStart), d.decode<AnnotationPoint>(kEnd)}; break;
    case 1: kind = Line{d.decode<AnnotationPoint>(kStart), d.decode<AnnotationPoint>(kEnd)}; break;
    case 2: kind = Rectangle{d.decode<CGRectCodable>(kRect), d.boolean(QStringLiteral("filled"))}; break;
    case 3: kind = Ellipse{d.decode<CGRectCodable>(kRect)}; break;
    case 4: kind = Pencil{d.decodeList<AnnotationPoint>(QStringLiteral("points"))}; break;
    case 5:
        kind = Text{d.decode<AnnotationPoint>(QStringLiteral("origin")), d.string(QStringLiteral("value")),
                    d.decode<TextStyle>(QStringLiteral("style"))};
        break;
    case 6: kind = Highlighter{d.decode<AnnotationRegion>(kRegion)}; break;
    case 7: {
        Counter c;
        c.center = d.decode<AnnotationPoint>(QStringLiteral("center"));
        c.index = d.integer(QStringLiteral("index"));
        c.style = d.rawEnum<CounterStyle>(QStringLiteral("style"), counterStyleFromRaw);
        kind = c;
        break;
    }
    case 8: kind = Spotlight{d.decode<AnnotationRegion>(kRegion)}; break;
    case 9: kind = Blur{d.decode<AnnotationRegion>(kRegion), d.boolean(QStringLiteral("secure"))}; break;
    case 10: kind = Pixelate{d.decode<AnnotationRegion>(kRegion), d.integer(QStringLiteral("blockSize"))}; break;
    // Reached by a name that has no case above, such as one appended to the name list alone.
    default: return std::unexpected(typeMismatch(path, kInvalidNumberOfKeys));
    }
    // Without this test a kind with missing or unreadable fields would be returned as if it were
    // complete.
    if (!d.ok()) return std::unexpected(d.error());
    return kind;
}

QJsonObject AnnotationElement::toJson() const
{
    // The id is written in upper case without braces, the form isUuidText accepts on reading. The
    // global toJson needs its :: because this member function hides it.
    return QJsonObject{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                       {QStringLiteral("kind"), kindToJson(kind)},
                       {QStringLiteral("color"), color.toJson()},
                       {QStringLiteral("strokeWidth"), ::toJson(strokeWidth)}};
}

Decoded<AnnotationElement> AnnotationElement::fromJson(const QJsonValue &value, const QStringList &path)
{
    JsonDecoder d(value, path);
    AnnotationElement e;
    const QString idText = d.string(QStringLiteral("id"));
    // The text is checked only if it was read at all, so a missing id keeps its own error instead
    // of being reported as an invalid UUID.
    if (d.ok() && !isUuidText(idText))
        d.fail(dataCorrupted(path + QStringList{QStringLiteral("id")},
                             QStringLiteral("Attempted to decode UUID from invalid UUID string.")));
    // Bad text gives a null id here, but the decoder has already failed by then, so that element
    // is never returned.
    e.id = QUuid::fromString(idText);
    const QJsonValue kindValue = d.value(QStringLiteral("kind"));
    // The nested kind is decoded by a separate function with its own result, so its error must be
    // handed to this decoder by hand; otherwise the final check would pass with a default kind.
    if (d.ok()) {
        Decoded<Kind> k = kindFromJson(kindValue, path + QStringList{QStringLiteral("kind")});
        if (k) e.kind = *k;
        else d.fail(k.error());
    }
    e.color = d.decode<RGBAColor>(QStringLiteral("color"));
    const QJsonValue widthValue = d.value(QStringLiteral("strokeWidth"));
    // Same hand-over as for the kind: skipped after an earlier failure, and its own error is
    // passed on to the decoder.
    if (d.ok()) {
        Decoded<StrokeWidth> w = strokeWidthFromJson(widthValue, path + QStringList{QStringLiteral("strokeWidth")});
        if (w) e.strokeWidth = *w;
        else d.fail(w.error());
    }
    // The one exit for all failures above: the caller gets either a whole element or an error, not
    // a partly filled element.
    if (!d.ok()) return std::unexpected(d.error());
    return e;
}
