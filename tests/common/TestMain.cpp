#include "common/TestNamespaces.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

// One Qt application object for every test program: a GUI application when
// a display (or the offscreen platform) is there, so widgets and clipboard
// work in desktop tests.
int main(int argc, char **argv)
{
    // Before anything starts a thread: a user namespace can't be entered after.
    testnamespaces::enter();
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
