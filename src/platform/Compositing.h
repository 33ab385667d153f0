#pragma once

// Whether the desktop blends translucent windows with what lies below them.
// Without it an overlay must be shaped to what it draws, or it hides the
// screen behind it.
namespace compositing {
bool managerRunning();
}  // namespace compositing
