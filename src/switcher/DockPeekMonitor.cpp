/*
 * Resets the peek's flags and remembered application without calling onHide.
 */
#include "switcher/DockPeekMonitor.h"

void DockPeekMonitor::stop()
{
    m_hideTask = false;
    m_presentDebounceTask = false;
    m_mouseMonitor = false;
    m_lastBundleID.reset();
}
