/*
 * Keeps the compiled-in version and build on the application object and reads them back from
 * there.
 */
#include "app/coordinator/AppVersion.h"

#include <QCoreApplication>
#include <QVariant>

std::pair<QString, QString> appVersionAndBuild()
{
    auto orZero = [](const QString &text) { return text.isEmpty() ? QStringLiteral("0") : text; };
    const QString version = QCoreApplication::applicationVersion();
    // A build property that isn't a string, such as an integer, reads as "0".
    const QVariant build = qApp ? qApp->property("vellumark.build") : QVariant();
    return {orZero(version), orZero(build.typeId() == QMetaType::QString ? build.toString() : QString())};
}

void installAppVersion()
{
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUMARK_VERSION));
    if (qApp) qApp->setProperty("vellumark.build", QStringLiteral(VELLUMARK_BUILD));
}
