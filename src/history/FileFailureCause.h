#pragma once
#include "shared/FileOps.h"

#include <QString>

// Why a file could not be written, in the words a user reads after a colon:
// "Couldn’t save the history: the disk is full."
QString fileFailureCause(FileError error);
