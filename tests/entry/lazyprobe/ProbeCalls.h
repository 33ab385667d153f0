// The calls into the probe library, kept in a static library so that the
// stub writer sees them as the application module's archives are seen.
#pragma once

#include "Probe.h"

#include <string>

namespace probecalls {

long integers(long a, long b, long c, long d, long e, long f, long g, long h);
double doubles(double a, double b, double c, double d, double e, double f, double g, double h, double i, double j);
double mixed(int a, double b, long c, float d, const char *e, double f);
std::string format(int number, double value, const char *text, double second);
ProbeQuad quad(long first, long step);
long threaded(long value);

}  // namespace probecalls
