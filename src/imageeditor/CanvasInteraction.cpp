/*
 * Turns pointer drags, given in image pixels, into changes of the editor's document according to
 * the current tool. dragChanged gathers temporary state (start and current point, freehand points,
 * a crop draft or a text drag) and dragEnded turns it into an element, a selection, a crop or a
 * text sheet request. Text drags are tried first in both, since they take over the select and text
 * tools. The live preview and the final element come from the same builders, so they agree in
 * shape. Typing happens outside: openTextSheet fills m_sheet and signals, and placeText or
 * cancelTextSheet answers.
 */
#include "imageeditor/CanvasInteraction.h"

#include "imageeditor/ImageEditorController.h"

#include <cmath>

namespace {

// These lengths are compared with image coordinates, so their size on screen follows the zoom: at
// scale 0.5 a handle reach of 12 covers 6 view points.
constexpr double kHitTolerance = 8;
constexpr double kHandleReach = 12;
constexpr double kHandleDistance = 28;
constexpr double kMinimumShape = 4;
constexpr double kMinimumCrop = 8;
const RGBAColor kSpotlightColor{0.07, 0.08, 0.10, 1};

// The corners may come in any order, as a drag can go up or left: (50, 10) and (20, 40) give x 20,
// y 10, width 30, height 30.
QRectF boxOf(const QPointF &a, const QPointF &b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
}

// Both sides must reach the minimum, so a 100 by 3 box fails a minimum of 4.
bool bigEnough(const QRectF &r, double minimum) { return r.width() >= minimum && r.height() >= minimum; }

}  // namespace

QPointF CanvasInteraction::Fit::toImage(const QPointF &view) const
{
    // An empty image or canvas leaves scale at 0. Returning the origin here avoids the division by
    // zero.
    if (scale <= 0) return {};
    return QPointF((view.x() - ox) / scale, (view.y() - oy) / scale);
}

QPointF CanvasInteraction::Fit::toView(const QPointF &image) const
{
    return QPointF(image.x() * scale + ox, image.y() * scale + oy);
}

CanvasInteraction::Fit CanvasInteraction::fit(const QSizeF &imagePixels, const QSizeF &canvas)
{
    Fit f;
    const double pw = imagePixels.width(), ph = imagePixels.height();
    if (pw > 0 && ph > 0 && canvas.width() > 0 && canvas.height() > 0) {
        // The smaller ratio makes both sides fit. A 2000 by 1000 image in an 800 by 600 canvas has
        // ratios 0.4 and 0.6, so it is drawn 800 by 400 with ox 0 and oy 100.
        const double s = std::min(canvas.width() / pw, canvas.height() / ph);
        f.fw = pw * s;
        f.fh = ph * s;
    }
    f.ox = (canvas.width() - f.fw) / 2;
    f.oy = (canvas.height() - f.fh) / 2;
    // For images at least one pixel wide this gives the ratio above again. For an empty size fw is
    // still 0, and the lower bound of 1 keeps the result 0 instead of dividing by zero.
    f.scale = f.fw / std::max(1.0, pw);
    return f;
}

CanvasInteraction::CanvasInteraction(ImageEditorController &editor, QObject *parent) : QObject(parent), m_editor(editor) {}

// Decides between collecting points and keeping two corners. dragChanged, dragEnded and
// previewElement each ask it, so they must get the same answer during one drag. Spotlight is left
// out because shapeElement gives it a rectangle whatever the region shape is.
bool CanvasInteraction::usesFreehandPoints() const
{
    const AnnotationTool tool = m_editor.tool();
    if (tool == AnnotationTool::pencil) return true;
    const bool region = tool == AnnotationTool::highlighter || tool == AnnotationTool::blur || tool == AnnotationTool::pixelate;
    return region && m_editor.document().regionShape == AnnotationRegion::Shape::freehand;
}

std::optional<AnnotationElement> CanvasInteraction::topmostAt(const QPointF &p) const
{
    const auto &elements = m_editor.document().elements;
    // Elements are painted in list order, so walking backwards finds the one drawn on top. The
    // result is a copy and stays valid when a document change alters the list.
    for (auto it = elements.crbegin(); it != elements.crend(); ++it)
        if (it->contains(p, kHitTolerance)) return *it;
    return std::nullopt;
}

void CanvasInteraction::add(const AnnotationElement &element)
{
    m_editor.applyDocumentChange([&](AnnotationDocument &d) { d.add(element); });
}

// Clears the shape and freehand state. The crop and text drags have members of their own, which
// are cleared where those gestures end.
void CanvasInteraction::reset()
{
    m_dragStart.reset();
    m_dragCurrent.reset();
    m_freehandPoints.clear();
}

void CanvasInteraction::dragChanged(const QPointF &p, const QPointF &start)
{
    if (continueTextDrag(p)) {
        emit changed();
        return;
    }
    if (usesFreehandPoints()) {
        m_freehandPoints.append(p);
        emit changed();
        return;
    }
    switch (m_editor.tool()) {
    // These tools act at the release point, so there is nothing to gather here. Moving a text has
    // already been dealt with by continueTextDrag.
    case AnnotationTool::select:
    case AnnotationTool::text:
    case AnnotationTool::counter:
        break;
    case AnnotationTool::crop: {
        const auto &crop = m_editor.document().cropRect;
        // The hit test runs once per drag, at the press position. Repeating it for each report
        // could switch to another handle when the pointer crosses one.
        if (!m_cropDrag) {
            // Converts a reach of 10 view points to image pixels: 20 at scale 0.5, 5 at scale 2.
            // The lower bound of 0.01 prevents division by zero and caps the reach at 1000.
            const double tolerance = 10 / std::max(0.01, m_scale);
            m_cropDrag = CropHandles::hitTest(crop ? std::optional<QRectF>(crop->toRectF()) : std::nullopt,
                                              m_editor.cropAspect(), start, tolerance);
        }
        const QSizeF size = m_editor.document().imagePixelSize;
        // Only the draft changes while dragging. The document's crop is left alone until dragEnded
        // accepts the draft.
        m_cropDraft = m_cropDrag->apply(m_editor.cropAspect(), p, QRectF(QPointF(0, 0), size));
        break;
    }
    case AnnotationTool::colorPicker:
        m_editor.sampleColor(p);
        break;
    default:
        // The first report fixes the start corner and later ones move the other corner. The
        // ocrArea tool lands here too, as it needs the same two points.
        if (!m_dragStart) m_dragStart = p;
        m_dragCurrent = p;
        break;
    }
    emit changed();
}

void CanvasInteraction::dragEnded(const QPointF &p)
{
    if (finishTextDrag(p)) {
        emit changed();
        return;
    }
    if (usesFreehandPoints()) {
        // A click leaves a single point, for which freehandElement returns nothing, so no element
        // is added.
        if (const auto element = freehandElement()) add(*element);
        reset();
        emit changed();
        return;
    }
    const AnnotationTool tool = m_editor.tool();
    switch (tool) {
    case AnnotationTool::select:
        // A text met by dragChanged has become a text drag and finishes in finishTextDrag, so it
        // does not get here. Releasing over no element clears the selection.
        if (const auto hit = topmostAt(p)) {
            m_editor.applyDocumentChange([&](AnnotationDocument &d) { d.selectedID = hit->id; });
            if (const auto *text = std::get_if<AnnotationElement::Text>(&hit->kind)) {
                m_sheet = TextSheet{text->value, text->style, hit->id, std::nullopt};
                m_textSheetShown = true;
                emit textSheetRequested();
            }
        } else {
            m_editor.applyDocumentChange([](AnnotationDocument &d) { d.selectedID.reset(); });
        }
        break;
    case AnnotationTool::crop: {
        // Copied first, because both crop members are cleared whether or not the draft is
        // accepted.
        const std::optional<QRectF> draft = m_cropDraft;
        m_cropDrag.reset();
        m_cropDraft.reset();
        if (draft) {
            const QSizeF size = m_editor.document().imagePixelSize;
            // Rounds outwards to whole pixels so that no partly covered pixel is lost: left 10.4
            // and right 50.2 become 10 and 51. The intersection below then keeps the result inside
            // the image.
            const QRectF whole(QPointF(std::floor(draft->left()), std::floor(draft->top())),
                               QPointF(std::ceil(draft->right()), std::ceil(draft->bottom())));
            const QRectF r = whole.intersected(QRectF(QPointF(0, 0), size));
            const auto &current = m_editor.document().cropRect;
            // A tiny crop or one equal to the current crop is dropped, which also avoids an undo
            // step that changes nothing.
            if (bigEnough(r, kMinimumCrop) && (!current || current->toRectF() != r)) {
                m_editor.applyDocumentChange([&](AnnotationDocument &d) {
                    // The undo state has to be pushed before the assignment, while the document
                    // still has the old crop.
                    d.pushUndo();
                    d.cropRect = CGRectCodable(r);
                });
            }
        }
        break;
    }
    case AnnotationTool::text:
        openTextSheet(p);
        break;
    case AnnotationTool::counter: {
        // This refers to the live document, so the element is filled in completely, with the
        // number taken from nextCounter, before add changes that document.
        const AnnotationDocument &d = m_editor.document();
        AnnotationElement element;
        element.id = QUuid::createUuid();
        element.kind = AnnotationElement::Counter{AnnotationPoint(p), d.nextCounter, d.counterStyle};
        element.color = m_editor.effectivePaint(tool);
        element.strokeWidth = d.strokeWidth;
        add(element);
        break;
    }
    case AnnotationTool::colorPicker:
        m_editor.finishSampling();
        break;
    case AnnotationTool::ocrArea:
        if (m_dragStart) {
            // The box goes to text recognition and no element is created. Boxes under 4 pixels on
            // either side are ignored, so a click starts nothing.
            const QRectF r = boxOf(*m_dragStart, p);
            if (bigEnough(r, kMinimumShape)) m_editor.recognizeText(r);
        }
        break;
    default:
        if (m_dragStart) {
            const QRectF r = boxOf(*m_dragStart, p);
            // A level line from (10, 20) to (90, 20) has a box 80 wide and 0 high. The size check
            // would reject it, so arrows and lines skip that check.
            const bool exempt = tool == AnnotationTool::arrow || tool == AnnotationTool::line;
            if (exempt || bigEnough(r, kMinimumShape))
                if (const auto element = shapeElement(*m_dragStart, p)) add(*element);
        }
        break;
    }
    // Must come after the switch, because the cases above still read m_dragStart.
    reset();
    emit changed();
}

// Builds the element for a two-point tool, or nothing for tools that draw no such shape. It makes
// a new id on each call, so a preview never shares its id with the element finally added.
std::optional<AnnotationElement> CanvasInteraction::shapeElement(const QPointF &a, const QPointF &b) const
{
    const AnnotationDocument &d = m_editor.document();
    const AnnotationTool tool = m_editor.tool();
    const CGRectCodable r(boxOf(a, b));
    AnnotationElement e;
    e.id = QUuid::createUuid();
    e.color = m_editor.effectivePaint(tool);
    e.strokeWidth = d.strokeWidth;
    const AnnotationRegion region{d.regionShape, r, {}};
    switch (tool) {
    case AnnotationTool::arrow: e.kind = AnnotationElement::Arrow{AnnotationPoint(a), AnnotationPoint(b)}; break;
    case AnnotationTool::line: e.kind = AnnotationElement::Line{AnnotationPoint(a), AnnotationPoint(b)}; break;
    case AnnotationTool::rectangle: e.kind = AnnotationElement::Rectangle{r, false}; break;
    case AnnotationTool::filledRectangle: e.kind = AnnotationElement::Rectangle{r, true}; break;
    case AnnotationTool::ellipse: e.kind = AnnotationElement::Ellipse{r}; break;
    case AnnotationTool::highlighter:
        e.kind = AnnotationElement::Highlighter{region};
        // Replaces the document's stroke width set above: a highlighter is thick whatever width is
        // chosen.
        e.strokeWidth = StrokeWidth::thick;
        break;
    case AnnotationTool::spotlight:
        // The document's region shape and the chosen paint are both ignored here: a spotlight is a
        // rectangle in a fixed colour.
        e.kind = AnnotationElement::Spotlight{AnnotationRegion{AnnotationRegion::Shape::rectangle, r, {}}};
        e.color = kSpotlightColor;
        break;
    case AnnotationTool::blur: e.kind = AnnotationElement::Blur{region, false}; break;
    case AnnotationTool::pixelate: e.kind = AnnotationElement::Pixelate{region, 12}; break;
    default: return std::nullopt;
    }
    return e;
}

std::optional<AnnotationElement> CanvasInteraction::freehandElement() const
{
    // One point makes no stroke. This also covers the moment just after the press, when the
    // preview asks for an element.
    if (m_freehandPoints.size() < 2) return std::nullopt;
    const AnnotationDocument &d = m_editor.document();
    const AnnotationTool tool = m_editor.tool();
    const RGBAColor paint = m_editor.effectivePaint(tool);
    if (tool == AnnotationTool::pencil) return d.makePencilElement(m_freehandPoints, paint);
    AnnotationElement e;
    e.id = QUuid::createUuid();
    e.color = paint;
    e.strokeWidth = d.strokeWidth;
    const AnnotationRegion region = AnnotationRegion::freehand(m_freehandPoints);
    if (tool == AnnotationTool::highlighter) {
        e.kind = AnnotationElement::Highlighter{region};
        e.strokeWidth = StrokeWidth::thick;
    } else if (tool == AnnotationTool::blur) {
        e.kind = AnnotationElement::Blur{region, false};
    } else {
        // Pixelate is what remains, since usesFreehandPoints admits just the pencil and three
        // region tools. The 12 is the same as in shapeElement, so both region shapes carry equal
        // settings.
        e.kind = AnnotationElement::Pixelate{region, 12};
    }
    return e;
}

// Applies no minimum size, so a box 3 pixels wide is shown during the drag although dragEnded
// would not add it. For ocrArea it returns nothing, and the painter draws that box itself.
std::optional<AnnotationElement> CanvasInteraction::previewElement() const
{
    if (usesFreehandPoints()) return freehandElement();
    if (!m_dragStart || !m_dragCurrent) return std::nullopt;
    switch (m_editor.tool()) {
    case AnnotationTool::arrow:
    case AnnotationTool::line:
    case AnnotationTool::rectangle:
    case AnnotationTool::filledRectangle:
    case AnnotationTool::ellipse:
    case AnnotationTool::highlighter:
    case AnnotationTool::spotlight:
    case AnnotationTool::blur:
    case AnnotationTool::pixelate:
        return shapeElement(*m_dragStart, *m_dragCurrent);
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- text

QPointF CanvasInteraction::rotationHandle(const AnnotationElement::Text &text)
{
    const QSizeF m = text.style.measure(text.value);
    const QPointF c = text.origin.toPointF() + QPointF(m.width() / 2, m.height() / 2);
    const double a = text.style.rotationDegrees * M_PI / 180;
    // Points from the centre to 28 pixels above the top edge, then turns with the text. For a 100
    // by 40 text at (0, 0) the centre is (50, 20) and the handle (50, -28). At 90 degrees the
    // handle is at (98, 20), as y grows downwards.
    const QPointF v(0, -(m.height() / 2 + kHandleDistance));
    return c + QPointF(v.x() * std::cos(a) - v.y() * std::sin(a), v.x() * std::sin(a) + v.y() * std::cos(a));
}

bool CanvasInteraction::continueTextDrag(const QPointF &p)
{
    if (m_textDrag) {
        // Set from the second report on, because the first one is the press itself. This is how
        // finishTextDrag tells a click from a drag.
        m_textDragMoved = true;
        applyTextDrag(p);
        return true;
    }
    const AnnotationTool tool = m_editor.tool();
    if (tool != AnnotationTool::text && tool != AnnotationTool::select) return false;
    // The handle is tested before the elements: it lies outside its text, and another element may
    // be under it.
    if (const AnnotationElement *selected = m_editor.selectedTextElement()) {
        const auto &text = std::get<AnnotationElement::Text>(selected->kind);
        if (QLineF(p, rotationHandle(text)).length() <= kHandleReach) {
            const QSizeF m = text.style.measure(text.value);
            // The centre is stored at the grab, so later angles are measured around the same
            // point.
            m_textDrag = TextDrag{TextDrag::Kind::rotate, selected->id, {},
                                  text.origin.toPointF() + QPointF(m.width() / 2, m.height() / 2)};
            m_textDragMoved = false;
            m_textDragNeedsCheckpoint = true;
            applyTextDrag(p);
            return true;
        }
    }
    const auto hit = topmostAt(p);
    if (!hit) return false;
    const auto *text = std::get_if<AnnotationElement::Text>(&hit->kind);
    if (!text) return false;
    m_editor.applyDocumentChange([&](AnnotationDocument &d) { d.selectedID = hit->id; });
    // Keeps the grabbed spot under the pointer. With the origin at (100, 50) and a press at (110,
    // 58) the offset is (10, 8), so moving to (130, 58) puts the origin at (120, 50).
    m_textDrag = TextDrag{TextDrag::Kind::move, hit->id, p - text->origin.toPointF(), {}};
    m_textDragMoved = false;
    m_textDragNeedsCheckpoint = true;
    return true;
}

void CanvasInteraction::applyTextDrag(const QPointF &p)
{
    // One undo state per drag, taken just before its first change. The whole drag is then undone
    // in one step, and a click that moves nothing adds none.
    if (m_textDragNeedsCheckpoint) {
        m_editor.applyDocumentChange([](AnnotationDocument &d) { d.pushUndo(); });
        m_textDragNeedsCheckpoint = false;
    }
    const TextDrag drag = *m_textDrag;
    // The element is looked up by id on each report instead of keeping a pointer, which document
    // changes could invalidate. If it is gone, the drag has no effect.
    const AnnotationElement *found = nullptr;
    for (const AnnotationElement &e : m_editor.document().elements)
        if (e.id == drag.id) found = &e;
    if (!found || !std::holds_alternative<AnnotationElement::Text>(found->kind)) return;
    AnnotationElement element = *found;
    auto &text = std::get<AnnotationElement::Text>(element.kind);
    if (drag.kind == TextDrag::Kind::rotate) {
        // atan2 gives 0 to the right, but the handle sits above the text, hence the 90: a pointer
        // straight above gives 0, to the right 90. Up and to the left gives -135 + 90 = -45, which
        // the loops turn into 315.
        double angle = std::atan2(p.y() - drag.center.y(), p.x() - drag.center.x()) * 180 / M_PI + 90;
        while (angle < 0) angle += 360;
        while (angle >= 360) angle -= 360;
        text.style.rotationDegrees = angle;
        m_editor.applyDocumentChange([&](AnnotationDocument &d) {
            d.replace(element);
            // Also stored in the document's text style, from which openTextSheet starts a new
            // text.
            d.textStyle.rotationDegrees = angle;
        });
        m_editor.setStatusMessage(QStringLiteral("Rotation %1°").arg(angle, 0, 'f', 0));
    } else {
        text.origin = AnnotationPoint(p - drag.grabOffset);
        m_editor.applyDocumentChange([&](AnnotationDocument &d) { d.replace(element); });
    }
}

bool CanvasInteraction::finishTextDrag(const QPointF &p)
{
    if (!m_textDrag) return false;
    // Saved before the state is cleared. Returning true afterwards makes dragEnded skip its tool
    // switch, so a click on a text opens the sheet with the text tool, while the select tool just
    // keeps it selected.
    const bool moved = m_textDragMoved;
    m_textDrag.reset();
    m_textDragMoved = false;
    m_textDragNeedsCheckpoint = false;
    if (moved) m_editor.setStatusMessage(QStringLiteral("Text updated"));
    else if (m_editor.tool() == AnnotationTool::text) openTextSheet(p);
    return true;
}

// Fills either editingID, for a text under the pointer, or origin, for a new one. placeText relies
// on exactly one of them being set.
void CanvasInteraction::openTextSheet(const QPointF &p)
{
    const auto hit = topmostAt(p);
    if (hit && std::holds_alternative<AnnotationElement::Text>(hit->kind)) {
        const auto &text = std::get<AnnotationElement::Text>(hit->kind);
        m_sheet = TextSheet{text.value, text.style, hit->id, std::nullopt};
        m_editor.applyDocumentChange([&](AnnotationDocument &d) { d.selectedID = hit->id; });
    } else {
        m_sheet = TextSheet{QString(), m_editor.document().textStyle, std::nullopt, p};
    }
    m_textSheetShown = true;
    emit textSheetRequested();
}

void CanvasInteraction::cancelTextSheet()
{
    m_textSheetShown = false;
    emit changed();
}

void CanvasInteraction::placeText(const QString &draft, const TextStyle &style)
{
    m_sheet.draft = draft;
    m_sheet.style = style;
    m_textSheetShown = false;
    // Surrounding blanks are cut, so "  Hi " is stored as "Hi". A blank draft closes the sheet and
    // leaves even an edited text as it was.
    const QString words = draft.trimmed();
    if (words.isEmpty()) {
        emit changed();
        return;
    }
    const AnnotationDocument &d = m_editor.document();
    const AnnotationElement *editing = nullptr;
    // The text is searched again because it may have disappeared while the sheet was open. In that
    // case origin is empty as well, and nothing is added.
    if (m_sheet.editingID)
        for (const AnnotationElement &e : d.elements)
            if (e.id == *m_sheet.editingID && std::holds_alternative<AnnotationElement::Text>(e.kind)) editing = &e;
    if (editing) {
        AnnotationElement element = *editing;
        auto &text = std::get<AnnotationElement::Text>(element.kind);
        text.value = words;
        text.style = style;
        m_editor.applyDocumentChange([&](AnnotationDocument &doc) {
            doc.update(element);
            // Remembered as the document's style, so the next new text opens with it.
            doc.textStyle = style;
            doc.selectedID = element.id;
        });
    } else if (m_sheet.origin) {
        AnnotationElement element;
        element.id = QUuid::createUuid();
        element.kind = AnnotationElement::Text{AnnotationPoint(*m_sheet.origin), words, style};
        element.color = m_editor.effectivePaint(AnnotationTool::text);
        element.strokeWidth = d.strokeWidth;
        m_editor.applyDocumentChange([&](AnnotationDocument &doc) {
            doc.textStyle = style;
            doc.add(element);
        });
        m_editor.setStatusMessage(QStringLiteral("Drag text to move · drag handle to rotate"));
    }
    emit changed();
}
