#pragma once
#include <QColor>

namespace updates {

// The application's palette as the update views need it; the application
// hands in its own colours.
struct UpdateViewColors {
    QColor canvas{0xF7, 0xF6, 0xF2};
    QColor surface{0xFF, 0xFF, 0xFF};
    QColor hairline{0xE2, 0xE0, 0xDA};
    QColor ink{0x1D, 0x1D, 0x1F};
    QColor inkMuted{0x6E, 0x6E, 0x73};
    QColor accent{0x2F, 0x6F, 0xED};
};

}  // namespace updates
