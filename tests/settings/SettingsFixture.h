#pragma once
#include "app/AppFixture.h"
#include "app/pages/settings/SettingsView.h"
#include "common/StateWait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

// A started coordinator over doubles and a settings view shown on it.
class SettingsFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        state = makeStarted();
    }
    void TearDown() override
    {
        view.reset();
        state.reset();
    }

    SettingsView &showView()
    {
        view = std::make_unique<SettingsView>(*state);
        view->resize(560, 640);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), statewait::untilItHolds()));
        return *view;
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return view->findChild<T *>(name);
    }
    // The text of a label found by name, "" when there is none.
    QString textOf(const QString &name) const
    {
        auto *l = find<QLabel>(name);
        return l ? l->text() : QString();
    }
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
    }

    // Runs what the last action queued, and lets replaced rows and groups go.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<AppState> state;
    std::unique_ptr<SettingsView> view;
};
