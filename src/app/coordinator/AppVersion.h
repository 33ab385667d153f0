#pragma once
#include <QString>
#include <utility>

// The application's marketing version and build; "0" for either when the
// application doesn't carry it.
std::pair<QString, QString> appVersionAndBuild();
// Gives the running application the version and build this program was
// built with.
void installAppVersion();
