#pragma once
#include "app/coordinator/PublishedState.h"

struct AppStateDependencies;
class EditorFlows;
class HistoryFlows;
class ScreenCaptureGate;

// What a flow built outside the coordinator (the recording flows, the
// recovery of interrupted recordings) reaches it through: the published
// state, the services the coordinator was built from, its capture gate and
// the flows beside it. The coordinator is the one implementation; its flows
// never see the coordinator itself. GUI thread only.
class FlowContext : public PublishedState {
public:
    using PublishedState::PublishedState;

    virtual const AppStateDependencies &dependencies() const = 0;
    virtual ScreenCaptureGate &screenCaptureGate() = 0;
    virtual HistoryFlows &historyFlows() = 0;
    virtual EditorFlows &editors() = 0;
};
