/*
 * Computes results from the arguments alone, with no shared state, so a value lost or swapped on
 * the way in can show in the answer.
 */
#include "Probe.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

long probe_integers(long a, long b, long c, long d, long e, long f, long g, long h)
{
    // Weighted, so an argument in the wrong place changes the answer.
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}

double probe_doubles(double a, double b, double c, double d, double e, double f, double g, double h, double i, double j)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j;
}

double probe_mixed(int a, double b, long c, float d, const char *e, double f)
{
    // e must be a terminated string, since its length is weighed in: "abc" adds 5 * 3 = 15.
    return a + 2 * b + 3 * (double)c + 4 * (double)d + 5 * (double)strlen(e) + 6 * f;
}

int probe_format(char *out, unsigned long size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The count is the full length wanted, without the terminator, even when the text was cut to
    // size.
    const int n = vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}

struct ProbeQuad probe_quad(long first, long step)
{
    struct ProbeQuad quad;
    for (int k = 0; k < 4; ++k) quad.values[k] = first + k * step;
    return quad;
}

long probe_threaded(long value) { return value * 3 + 1; }
