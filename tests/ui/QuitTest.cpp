// Quitting with a help sheet open, in this process and in the real program.
#include "UiFixture.h"
#include "app_desktop/RealProcessDriver.h"
#include "app/shell/AppScenes.h"
#include "app/shell/MainWindow.h"
#include "app/pages/CaptureView.h"
#include "hotkeys/HotkeyKeyCatcher.h"
#include "platform/SettingsStore.h"

#include <QDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>

class QuitTest : public UiFixture {
protected:
    // The run's event loop until the program quits. Closing the last window
    // on the way out posts one more Quit; left in the queue it would end the
    // next test's dialogs and nested loops the moment they start. A quit that
    // never comes is left to the test entry's timeout.
    static int runUntilQuit()
    {
        const int code = QApplication::exec();
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        return code;
    }
};

TEST_F(QuitTest, QuitClosesAnOpenHelpSheetThenEndsTheRunWithHistoryFlushed)
{
    // The quit path itself, and Ctrl+Q pressed while the sheet has the
    // keyboard (the main window's own shortcut is blocked by the sheet then).
    struct Case {
        const char *how;
        std::function<void(AppScenes &, QWidget *sheet)> request;
    };
    const std::vector<Case> cases{
        {"quit path", [](AppScenes &scenes, QWidget *) { scenes.quit(); }},
        {"Ctrl+Q in the sheet", [](AppScenes &, QWidget *sheet) { QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const auto items = writeHistory({{"A.png"}, {"B.png"}});
        auto state = makeStarted();
        QFile::remove(path("library/history.json"));
        // A change whose write is still pending when the quit comes.
        state->historyFlows().trashHistoryItems({items.first().id});
        AppScenes scenes(*state, true);
        state->setSection(AppSection::capture);
        auto *page = qobject_cast<CaptureView *>(scenes.mainWindow()->content()->currentPage());
        ASSERT_NE(page, nullptr);
        page->setShowHelp(true);
        ASSERT_TRUE(pumpUntil([&] { return AppScenes::hasAttachedSheet(); }));
        QWidget *sheet = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("captureHelpSheet") && w->isVisible()) sheet = w;
        ASSERT_NE(sheet, nullptr);

        bool sheetOpenAtExit = true;
        const auto watch = QObject::connect(qApp, &QCoreApplication::aboutToQuit,
                                            [&] { sheetOpenAtExit = AppScenes::hasAttachedSheet(); });
        bool carrierClosed = false;
        QTimer::singleShot(0, &scenes, [&] {
            c.request(scenes, sheet);
            // The sheet is ended at once, and the window that carried it closed.
            carrierClosed = !scenes.mainWindow()->isVisible();
        });
        const int code = runUntilQuit();
        QObject::disconnect(watch);
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(sheetOpenAtExit);
        EXPECT_TRUE(carrierClosed);
        // The window closed as part of quitting: nothing says the app keeps running.
        EXPECT_FALSE(state->defaults().boolValue(QStringLiteral("vellumark.stillRunningNoteShown")));
        EXPECT_FALSE(page->showHelp());
        QFile written(path("library/history.json"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray json = written.readAll();
        EXPECT_TRUE(json.contains("A.png") != json.contains("B.png")) << json.toStdString();
    }
}

TEST_F(QuitTest, AShortcutRecorderInASheetKeepsCtrlQ)
{
    auto state = makeStarted();
    AppScenes scenes(*state, true);
    QDialog sheet(scenes.mainWindow());
    QString recorded;
    auto *catcher = new HotkeyKeyCatcher(
        [&](const QString &key, HotkeyModifiers modifiers) { recorded = key + "+" + QString::number(modifiers.rawValue); },
        [] {}, &sheet);
    sheet.open();
    ASSERT_TRUE(pumpUntil([&] { return catcher->hasFocus(); }));
    QTest::keyClick(catcher, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(recorded, QStringLiteral("q+1"));
    // Quitting would have closed the sheet on the spot.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(scenes.mainWindow()->isVisible());
}

TEST_F(QuitTest, QuittingDuringARecordingStopsItFirst)
{
    auto state = makeStarted();
    recording->active = true;
    AppScenes scenes(*state, true);
    QTimer::singleShot(0, &scenes, [&] { scenes.quit(); });
    EXPECT_EQ(runUntilQuit(), 0);
    EXPECT_EQ(recording->log, QStringList{"stop"});
}

namespace {
QString storeFile() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/vellumark/vellumark.conf"; }
}

TEST(RealProgram, LegalArgumentsAndSigtermQuit)
{
    struct Case {
        QStringList arguments;
        bool stored;
    };
    for (const Case &c : std::vector<Case>{{{"--uitesting", "--uitesting-accepted-legal"}, true},
                                           {{"--force-legal-gate"}, false}}) {
        testlaunch::markWhatsNewSeen();
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(VELLUMARK_BIN, c.arguments);
        ASSERT_TRUE(process.waitForStarted());
        // The acceptance is decided before the window shows: once it is on
        // screen, the store says whether the terms count as accepted.
        realprocess::Screen screen;
        ASSERT_TRUE(realprocess::waitFor([&] { return screen.window(process.processId(), QStringLiteral("Vellumark")).has_value(); }))
            << "no main window: " << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(realprocess::waitFor([&] {
            return SettingsStore(storeFile()).contains("acceptedLegalVersion") == c.stored;
        })) << c.arguments.join(' ').toStdString();
        if (c.stored) {
            SettingsStore store(storeFile());
            EXPECT_EQ(store.intValue("acceptedLegalVersion"), 1);
            EXPECT_TRUE(store.doubleValue("acceptedLegalAt").has_value());
        }
        ::kill(pid_t(process.processId()), SIGTERM);
        ASSERT_TRUE(process.waitForFinished(-1));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
}
