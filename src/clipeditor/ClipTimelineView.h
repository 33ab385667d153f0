#pragma once
#include "shared/ClipCutout.h"

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// The clip editor's timeline: one track showing what is kept (blue) and
// what is removed (red), two trim handles, the scissors marks, the camera
// keyframe markers and the playhead. It keeps no model: the editor hands in
// the values after every change and receives every effect through the
// callbacks.
class ClipTimelineView : public QWidget {
    Q_OBJECT
public:
    enum class DragKind { start, end, scrub };

    struct Palette {
        QColor surfaceAlt{0xF0, 0xEE, 0xE8};
        QColor hairline{0xE2, 0xDF, 0xD8};
        QColor accent{0x2F, 0x6F, 0xEB};
        QColor danger = QColor::fromRgbF(0.851f, 0.220f, 0.220f);
        QColor ink{0x1C, 0x1B, 0x19};
    };

    struct Inputs {
        double duration = 0;
        double trimIn = 0;
        double trimOut = 0;
        double playhead = 0;
        std::vector<double> pipKeyframeTimes;
        std::vector<ClipCutout> cutouts;
        std::optional<double> pendingCutStart;
        bool operator==(const Inputs &) const = default;
    };

    struct Callbacks {
        std::function<void(double)> writeTrimIn;
        std::function<void(double)> writeTrimOut;
        std::function<void(double)> writePlayhead;
        std::function<void(double)> onSeek;
        std::function<void(double)> onSelectPipKeyframe;
        std::function<void()> onTrimDragBegin;
    };

    // One painted element with the identifier a test or an assistive tool
    // finds it by, in the timeline's own coordinates.
    struct Element {
        QString identifier;
        QRectF rect;
        double time = 0;
    };

    static constexpr double kTrackHeight = 36;
    static constexpr double kHandleWidth = 14;
    // Room above the track for the scissors and keyframe markers.
    static constexpr double kTopMargin = 16;

    ClipTimelineView(Callbacks callbacks, Palette palette, QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return m_in; }
    std::optional<DragKind> dragKind() const { return m_dragKind; }

    double xForTime(double t) const;
    double timeForX(double x) const;
    // The spans drawn red, in ascending order of start.
    static std::vector<std::pair<double, double>> removedSpans(const Inputs &inputs);
    // Back to front, as painted.
    std::vector<Element> elements() const;

    // The scissors drawn on the timeline, for the buttons that cut.
    static QIcon scissorsIcon(const QColor &colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double width1() const;
    double span() const;
    QRectF trackRect() const;
    void dragChanged(DragKind kind, double x, double dx);

    Callbacks m_cb;
    Palette m_palette;
    Inputs m_in;
    std::optional<DragKind> m_dragKind;
    double m_dragOriginTime = 0;
    double m_dragStartX = 0;
    std::optional<double> m_tappedKeyframe;
};
