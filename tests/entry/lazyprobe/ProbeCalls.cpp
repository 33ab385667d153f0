/*
 * Passes arguments straight to the probe library and hands back its answers; format alone adds
 * something, a local buffer and a fixed pattern.
 */
#include "ProbeCalls.h"

namespace probecalls {

long integers(long a, long b, long c, long d, long e, long f, long g, long h)
{
    return probe_integers(a, b, c, d, e, f, g, h);
}

double doubles(double a, double b, double c, double d, double e, double f, double g, double h, double i, double j)
{
    return probe_doubles(a, b, c, d, e, f, g, h, i, j);
}

double mixed(int a, double b, long c, float d, const char *e, double f) { return probe_mixed(a, b, c, d, e, f); }

std::string format(int number, double value, const char *text, double second)
{
    char out[128];
    const int n = probe_format(out, sizeof out, "%d|%.3f|%s|%.2f", number, value, text, second);
    // For 7, 1.5, "x" and 2.25 the text is "7|1.500|x|2.25"; over 127 characters it comes back
    // cut, and a failed call gives an empty string.
    return n < 0 ? std::string() : std::string(out);
}

ProbeQuad quad(long first, long step) { return probe_quad(first, step); }

long threaded(long value) { return probe_threaded(value); }

}  // namespace probecalls
