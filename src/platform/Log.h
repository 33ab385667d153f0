#pragma once
#include <QLoggingCategory>

// The three log categories of the system, under the product's reverse-DNS
// subsystem; everything worth logging is an error.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcRecording)
Q_DECLARE_LOGGING_CATEGORY(lcWindows)
