/*
 * Hands out one process-wide pool with a single thread, created on first call.
 */
#include "clipeditor/ClipSidecarFiles.h"

#include <QThreadPool>

QThreadPool *clipSidecarFiles()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}
