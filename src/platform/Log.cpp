/*
 * Defines the three categories; QtWarningMsg leaves their debug and info messages off by default.
 */
#include "platform/Log.h"

Q_LOGGING_CATEGORY(lcApp, "com.corvanta.vellumark.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRecording, "com.corvanta.vellumark.recording", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindows, "com.corvanta.vellumark.windows", QtWarningMsg)
