#pragma once
#include "platform/PointerImage.h"

#include <optional>

// The pointer's picture from XFixes, on the calling thread's connection.
class X11PointerImageSource : public PointerImageSource {
public:
    bool isAvailable() override;
    bool read(PointerImage &into) override;

private:
    std::optional<bool> m_available;
};
