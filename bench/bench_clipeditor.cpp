// The clip timeline while the playhead is dragged across a 60-minute clip
// with 50 cuts: each step is one mouse move of the scrub (the seek, the
// playhead written back) and a full repaint of the track. Run with: scripts/bench.sh bench_clipeditor
#include "clipeditor/ClipTimelineView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void BM_TimelineScrubRepaint(benchmark::State &state)
{
    ClipTimelineView::Inputs in;
    in.duration = 3600;
    in.trimIn = 12;
    in.trimOut = 3540;
    for (int i = 0; i < 50; ++i) in.cutouts.push_back({QUuid::createUuid(), 60.0 + i * 68, 60.0 + i * 68 + 20});
    for (int i = 0; i < 20; ++i) in.pipKeyframeTimes.push_back(30.0 + i * 170);
    in.pendingCutStart = 1800;
    double seeks = 0;
    ClipTimelineView *timeline = nullptr;
    ClipTimelineView::Callbacks cb;
    cb.writePlayhead = [&](double t) {
        in.playhead = t;
        timeline->setInputs(in);
    };
    cb.onSeek = [&](double t) { seeks += t; };
    ClipTimelineView view(std::move(cb), ClipTimelineView::Palette{});
    timeline = &view;
    view.setInputs(in);
    view.resize(1200, view.sizeHint().height());
    QImage target(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    const double y = ClipTimelineView::kTopMargin + ClipTimelineView::kTrackHeight / 2;
    const auto send = [&](QEvent::Type type, double x) {
        QMouseEvent event(type, QPointF(x, y), view.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, 300);
    int step = 0;
    for (auto _ : state) {
        send(QEvent::MouseMove, 1 + (step++ % 1198));
        QPainter painter(&target);
        view.render(&painter);
    }
    send(QEvent::MouseButtonRelease, 300);
    benchmark::DoNotOptimize(seeks);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimelineScrubRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
