/*
 * Three adapters each hold their own window-management object in a unique_ptr and expose it
 * through a coordinator interface. The references that monitor() and coordinator() hand out are
 * borrowed, so they end with the adapter.
 */
#pragma once
// The window manager's long-lived monitors and its palette behind the
// interfaces the coordinator drives them through, wired to the snap service.
#include "app/coordinator/BackgroundMonitoring.h"
#include "app/coordinator/DisplayLayoutCoordinating.h"
#include "app/coordinator/SnapPalettePresenting.h"

#include <memory>

class DisplayChangeMonitor;
class DisplayLayoutCoordinator;
class DisplayProvider;
class DragEdgeSnapMonitor;
class SnapPaletteController;
class WindowSnapService;

class DragEdgeSnapAdapter : public BackgroundMonitoring {
public:
    DragEdgeSnapAdapter(std::shared_ptr<WindowSnapService> snap, std::shared_ptr<DisplayProvider> displays);
    // Declared here and defined elsewhere because DragEdgeSnapMonitor is only forward-declared,
    // and unique_ptr needs the complete type to delete it.
    ~DragEdgeSnapAdapter() override;
    void start() override;
    DragEdgeSnapMonitor &monitor() { return *m_monitor; }

private:
    std::unique_ptr<DragEdgeSnapMonitor> m_monitor;
};

class DisplayLayoutsAdapter : public DisplayLayoutCoordinating {
public:
    explicit DisplayLayoutsAdapter(std::shared_ptr<WindowSnapService> snap);
    ~DisplayLayoutsAdapter() override;
    void start() override;
    void rememberNow() override;
    DisplayLayoutCoordinator &coordinator() { return *m_coordinator; }

private:
    void watchScreens();

    std::unique_ptr<DisplayLayoutCoordinator> m_coordinator;
    // Declared after m_coordinator, so member destruction, which runs in reverse order, releases
    // this monitor first.
    std::unique_ptr<DisplayChangeMonitor> m_screenChanges;
};

class SnapPaletteAdapter : public SnapPalettePresenting {
public:
    SnapPaletteAdapter();
    ~SnapPaletteAdapter() override;
    bool isShown() const override;
    void show(std::function<void(WindowSnapAction)> choice) override;
    void hide() override;

private:
    std::unique_ptr<SnapPaletteController> m_controller;
};
