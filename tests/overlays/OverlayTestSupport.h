#pragma once
#include "platform/Displays.h"
#include "platform/x11/X11Displays.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <functional>

// Real pointer and keyboard input through XTest (xdotool), as a user gives it.
inline bool xdo(const QStringList &args)
{
    const int rc = QProcess::execute(QStringLiteral("xdotool"), args);
    QCoreApplication::processEvents();
    return rc == 0;
}

inline bool waitFor(const std::function<bool()> &done, int ms = 5000) { return QTest::qWaitFor(done, ms); }

// The two monitors of the test desktop.
struct TestMonitors {
    DisplayInfo left, right;
    bool ok = false;
    TestMonitors()
    {
        X11Displays displays;
        for (const auto &d : displays.displays()) {
            if (d.pixelFrame.x() == 0) left = d;
            else if (d.pixelFrame.x() == 1920) right = d;
        }
        ok = left.id != 0 && right.id != 0;
    }
};
