// A small shared library that the entry tests reach only through
// lazy-binding stubs, with calls that use every way the x86-64 calling
// convention passes arguments.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

struct ProbeQuad {
    long values[4];  // returned through a hidden pointer
};

// Integer registers (six) and the stack (two more).
long probe_integers(long a, long b, long c, long d, long e, long f, long g, long h);
// Vector registers (eight) and the stack (two more).
double probe_doubles(double a, double b, double c, double d, double e, double f, double g, double h, double i, double j);
// Integers and floats interleaved.
double probe_mixed(int a, double b, long c, float d, const char *e, double f);
// Variable arguments: the number of vector registers used travels in %al.
int probe_format(char *out, unsigned long size, const char *format, ...);
struct ProbeQuad probe_quad(long first, long step);
// A function first called from many threads at once.
long probe_threaded(long value);

#ifdef __cplusplus
}
#endif
