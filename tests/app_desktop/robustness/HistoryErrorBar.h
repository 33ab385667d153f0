#pragma once
// The History page's error bar as the real program shows it: how many pixels
// of its main window have the bar's colour. The page tells there of a capture
// or a history write that failed.
#include "app/pages/HistoryView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

inline int historyErrorBarPixels(uint32_t mainWindow)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return -1;
    const QImage shot = screen->grabWindow(mainWindow).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb bar = HistoryView::errorBarColor().rgb();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) count += (line[x] | 0xff000000) == (bar | 0xff000000);
    }
    return count;
}

// The bar is up: the window shows a good stretch of it.
inline bool historyErrorBarShown(uint32_t mainWindow) { return historyErrorBarPixels(mainWindow) > 2000; }
