#pragma once

class QThreadPool;

// One worker for the clip editor's sidecars and SubRip files: writes land in
// the order they were asked for. It lives as long as the process; quitting
// waits for what it still holds.
QThreadPool *clipSidecarFiles();
