#pragma once
#include <QtGlobal>

// What the switcher's panel asks of the window manager before it is first
// mapped: kept above every other window, on every desktop, and left out of
// the taskbar and the pager. `window` is the panel's native id, created but
// not yet shown. GUI thread only: the request goes out on the toolkit's own
// connection, in order with the toolkit's requests for the window.
namespace switcherpanel {
void prepareWindow(quintptr window);
}  // namespace switcherpanel
