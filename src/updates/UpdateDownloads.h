#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace updates {

// Where verified downloads are kept: "Updates" in the private temporary
// folder `temporaryFolder`.
QString downloadFolderIn(const QString &temporaryFolder);

// What a folder of downloads holds beyond the one build worth keeping: every
// kept download but `kept` (the newest when none is named), and, when
// `unfinishedBefore` is given, the unchecked files of downloads that wrote
// nothing since then. A build of some hundred megabytes that a newer one
// replaced would otherwise stay for good.
QStringList supersededDownloads(const QString &folder, const std::optional<QDateTime> &unfinishedBefore,
                                const QString &kept = {});

}  // namespace updates
