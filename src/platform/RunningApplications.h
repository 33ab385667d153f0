#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A process that owns top-level windows. `bundleID` is its windows' WM_CLASS
// class; `regular` means it has a window shown in the taskbar.
struct RunningApplication {
    int64_t pid = 0;
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    bool regular = false;
    bool operator==(const RunningApplication &) const = default;
};

class RunningApplications {
public:
    using ActivationHandler = std::function<void(const RunningApplication &)>;
    using TerminationHandler = std::function<void(int64_t pid)>;
    virtual ~RunningApplications() = default;

    // The owner of the active window.
    virtual std::optional<RunningApplication> frontmost() = 0;
    // Every process with windows, in the order its first window was mapped.
    virtual std::vector<RunningApplication> all() = 0;
    // The application of a live process; none once it has exited.
    virtual std::optional<RunningApplication> application(int64_t pid) = 0;
    // Whether `app` is this program itself.
    virtual bool isOwn(const RunningApplication &app) = 0;
    // Called on the thread that created the object, from its event loop:
    // when another application becomes active, and when a process that had
    // windows exits.
    virtual void setHandlers(ActivationHandler activated, TerminationHandler terminated) = 0;
};
