#pragma once

// Runs the application; returns the process exit code.
int runVellumark(int argc, char **argv);
