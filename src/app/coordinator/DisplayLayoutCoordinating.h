#pragma once
#include "app/coordinator/BackgroundMonitoring.h"

#include <QString>
#include <functional>

// Window layouts remembered per display arrangement and put back when the
// arrangement returns.
class DisplayLayoutCoordinating : public BackgroundMonitoring {
public:
    // Records where the windows are on the current arrangement, now.
    virtual void rememberNow() = 0;

    // Set by the coordinator: what was put back, for the user.
    std::function<void(const QString &notice)> onAnnounce;
};
