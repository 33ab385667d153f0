/*
 * Checks when the gate lets a capture proceed, when it asks for permission and when it shows an
 * alert. The fixture supplies fakes for the permission calls and the alert, and a settings file of
 * its own, so each test starts with no prompt recorded. Signing information decides first:
 * unsigned and ad-hoc builds pass without a question. For signed builds a denied preflight leads
 * to one request, remembered under kPromptShownKey, and to alerts from then on.
 */
#include "capture/ScreenCaptureGate.h"
#include "platform/PermissionAlerts.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include "common/QtPrinters.h"
#include <gtest/gtest.h>

namespace {

// Both calls give the same preset answer, and a request doesn't change it: permission stays denied
// until a test sets `granted`. The counters show which call the gate made.
struct FakeAccess : ScreenCaptureAccessProviding {
    bool granted = false;
    int preflights = 0, requests = 0;
    bool preflight() override { ++preflights; return granted; }
    bool request() override { ++requests; return granted; }
};

// Keeps the texts and choices of the latest alert and returns the preset answer, so a test must
// set `answer` before it calls the gate.
struct FakeAlerts : PermissionAlertPresenting {
    PermissionAlertChoice answer = PermissionAlertChoice::cancel;
    int shown = 0;
    QString message, text;
    std::vector<PermissionAlertChoice> choices;
    PermissionAlertChoice present(const QString &m, const QString &t, const std::vector<PermissionAlertChoice> &c) override
    {
        ++shown, message = m, text = t, choices = c;
        return answer;
    }
};

struct GateFixture : ::testing::Test {
    // Declared before `defaults`, whose initialiser needs the path; members are also destroyed in
    // reverse order, so the folder outlasts the store.
    QTemporaryDir dir;
    SettingsStore defaults{dir.filePath("settings.conf")};
    std::shared_ptr<FakeAccess> access = std::make_shared<FakeAccess>();
    FakeAlerts alerts;
    int panesOpened = 0;

    // The pane callback counts through `this`, so a gate must not outlive the fixture. The signing
    // value is copied into its own lambda.
    ScreenCaptureGate gate(std::optional<SigningInformation> signing)
    {
        return ScreenCaptureGate(access, alerts, defaults, [this] { ++panesOpened; }, [signing] { return signing; });
    }
};

TEST_F(GateFixture, UnsignedAndAdHocBuildsPassWithoutAsking)
{
    const std::vector<std::optional<SigningInformation>> builds = {
        std::nullopt,                                 // no signature: every Linux build
        SigningInformation{std::nullopt, 0},          // no team
        SigningInformation{QString(""), 0},           // empty team
        SigningInformation{QString("TEAM1"), 0x2},    // ad-hoc
    };
    for (const auto &signing : builds) {
        auto g = gate(signing);
        // `granted` is false throughout, so the access given here can only come from the signing
        // check. The last build has a team and still counts as ad-hoc because of its flags.
        EXPECT_TRUE(g.isUnsignedOrAdHoc());
        EXPECT_TRUE(g.ensureAccess());
        EXPECT_EQ(g.signingSummary(), "Signing: ad-hoc (no Development Team) — Screen Recording TCC won’t stick reliably.");
    }
    EXPECT_EQ(access->requests, 0);
    EXPECT_EQ(alerts.shown, 0);
    EXPECT_FALSE(defaults.contains(ScreenCaptureGate::kPromptShownKey));
}

TEST_F(GateFixture, SignedWithoutPermissionPromptsOnceThenAlerts)
{
    auto g = gate(SigningInformation{QString("TEAM1"), 0});
    EXPECT_FALSE(g.isUnsignedOrAdHoc());
    EXPECT_EQ(g.signingSummary(), "Signing: team TEAM1.");

    // The first refusal uses up the one system request and records it; no alert is shown yet.
    EXPECT_FALSE(g.ensureAccess());
    EXPECT_EQ(access->requests, 1);
    EXPECT_EQ(alerts.shown, 0);
    EXPECT_TRUE(defaults.boolValue(ScreenCaptureGate::kPromptShownKey));

    alerts.answer = PermissionAlertChoice::cancel;
    // With the prompt recorded, the gate shows its alert and doesn't ask the system again. A
    // cancel opens no pane.
    EXPECT_FALSE(g.ensureAccess());
    EXPECT_EQ(alerts.shown, 1);
    EXPECT_EQ(panesOpened, 0);
    EXPECT_EQ(alerts.message, "Allow Vellumark to record the screen");
    // Only the extra choice is listed; cancel isn't in the list, yet it is a possible answer.
    ASSERT_EQ(alerts.choices.size(), 1u);
    EXPECT_EQ(alerts.choices[0], PermissionAlertChoice::openSettings);

    alerts.answer = PermissionAlertChoice::openSettings;
    // Opening the settings doesn't grant anything by itself, so the result is still false.
    EXPECT_FALSE(g.ensureAccess());
    EXPECT_EQ(panesOpened, 1);
    EXPECT_EQ(access->requests, 1);

    // The desktop's own gate has no pane to offer.
    ScreenCaptureGate own(access, alerts, defaults, {}, [] { return SigningInformation{QString("TEAM1"), 0}; });
    alerts.answer = PermissionAlertChoice::cancel;
    // This gate shares the settings store, so the prompt already counts as shown and the alert
    // comes on its first call. With an empty pane callback it offers no choices.
    EXPECT_FALSE(own.ensureAccess());
    EXPECT_TRUE(alerts.choices.empty());
    EXPECT_FALSE(alerts.text.contains("Privacy"));
}

TEST_F(GateFixture, SignedWithPermissionPassesWithoutTouchingDefaults)
{
    access->granted = true;
    auto g = gate(SigningInformation{QString("TEAM1"), 0});
    EXPECT_TRUE(g.ensureAccess());
    // A granted permission leaves the key unset, so the single request is still to be had if
    // permission is missing later.
    EXPECT_FALSE(defaults.contains(ScreenCaptureGate::kPromptShownKey));
    EXPECT_EQ(g.permissionDiagnostic(), "Screen Recording preflight: granted. Signing: team TEAM1.");
    access->granted = false;
    // The same gate now reports "denied": the preflight is asked afresh for each diagnostic, not
    // remembered.
    EXPECT_TRUE(g.permissionDiagnostic().startsWith("Screen Recording preflight: denied. "));
}

}  // namespace
