#pragma once
#include <QSize>
#include <QString>

// The largest picture taken in from outside, movie or still: pictures and
// movies wider or taller than this many pixels are refused before anything
// is allocated for their pixels. A small file may declare a huge picture (a
// 752 KB movie of 16000 × 16000 holds gigabytes once decoded); 8192 × 8192
// (256 MB as 32-bit pixels) still takes in every screen and camera picture.
inline constexpr int kMaxMediaPixelSide = 8192;

inline bool exceedsMediaPixelCap(QSize size)
{
    return size.width() > kMaxMediaPixelSide || size.height() > kMaxMediaPixelSide;
}

// Why a picture above the cap is refused, as the user reads it.
inline QString mediaTooLargeText()
{
    return QStringLiteral("Its picture is larger than %1 × %1 pixels.").arg(kMaxMediaPixelSide);
}
