/*
 * Decides whether a recording start may go on when its live camera background might not be
 * drawable. holdsBack() keeps the two callbacks and waits for the engine's answer; settle() then
 * goes on, asks the user or declines. proceed() leaves a pass that the repeated holdsBack() call
 * uses up.
 */
#include "app/flows/CameraTreatmentCheck.h"

#include "media/WebcamPiPSegmentation.h"
#include "platform/Log.h"
#include "recording/RecordingConfig.h"
#include "shared/WebcamPiPLayout.h"

#include <QPointer>
#include <utility>

namespace {

// The background the recording draws live, named as the camera panel names it.
QString liveTreatment(const RecordingConfig &config)
{
    // With the camera placed after the recording nothing is drawn live, so there is no treatment
    // to check.
    if (!config.webcamEnabled || config.webcamPlacement == QLatin1String("afterRecording")) return {};
    switch (WebcamPiPCompositor::Style::fromRecordingConfig(config).background) {
    case WebcamPiPBackground::none: return {};
    case WebcamPiPBackground::blur: return QStringLiteral("Blur background");
    case WebcamPiPBackground::solid: return QStringLiteral("Solid background");
    case WebcamPiPBackground::personOnly: return QStringLiteral("Only me (transparent)");
    }
    return {};
}

}  // namespace

CameraTreatmentCheck::CameraTreatmentCheck(Ask ask, QObject *parent) : QObject(parent), m_ask(std::move(ask)) {}

bool CameraTreatmentCheck::holdsBack(const RecordingConfig &config, std::function<void()> resume,
                                     std::function<void()> declined)
{
    // The pass serves one call only; the next start is checked anew.
    if (std::exchange(m_cleared, false)) return false;
    // A second start during the wait is held too, and its callbacks are dropped in favour of the
    // first ones.
    if (m_pending) return true;
    const QString treatment = liveTreatment(config);
    if (treatment.isEmpty()) return false;
    if (const auto known = WebcamPiPCompositor::treatmentSupport(); known && known->available) return false;
    // Set before the engine is asked, so that settle() finds the callbacks however early the
    // answer comes.
    m_pending = true;
    m_resume = std::move(resume);
    m_declined = std::move(declined);
    // Loading the engine reads the module and the models: off the GUI thread.
    WebcamPiPCompositor::whenTreatmentsKnown(this, [this, treatment](const WebcamPiPCompositor::TreatmentSupport &support) {
        settle(support.available, support.whyNot, treatment);
    });
    return true;
}

void CameraTreatmentCheck::settle(bool available, const QString &why, const QString &treatment)
{
    if (available) {
        proceed();
        return;
    }
    qCWarning(lcRecording, "the camera's background can't be drawn: %s", qUtf8Printable(why));
    // With nobody to ask, the background is not given away.
    if (!m_ask) {
        decline();
        return;
    }
    // The answer may come after this object is gone; it is then ignored.
    QPointer<CameraTreatmentCheck> self(this);
    m_ask(treatment, why, [self](bool untreated) {
        if (!self) return;
        untreated ? self->proceed() : self->decline();
    });
}

void CameraTreatmentCheck::proceed()
{
    m_pending = false;
    m_cleared = true;
    m_declined = {};
    // Moved out before it runs, so a callback that calls holdsBack() again can store new ones
    // without losing them.
    if (auto resume = std::exchange(m_resume, {})) resume();
}

void CameraTreatmentCheck::decline()
{
    m_pending = false;
    m_resume = {};
    if (auto declined = std::exchange(m_declined, {})) declined();
}
