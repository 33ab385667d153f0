// Calls through the lazy-binding stubs the application module uses for
// FFmpeg, Tesseract, libheif and the speech recogniser, made here into a
// small library of the test's own: the library is opened on the first call,
// and every argument, the result and the variable-argument count arrive as
// if the function had been linked directly.
#ifdef VELLUMARK_LAZY_PROBE
#include "ProbeCalls.h"

#include <QFile>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

bool probeMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains(QByteArrayLiteral("/libvm_lazyprobe.so"));
}

// Runs before any other call into the probe library in this program.
TEST(LazyStub, TheFirstCallsFromManyThreadsAtOnceOpenTheLibraryAndAllArrive)
{
    ASSERT_FALSE(probeMapped()) << "the library was mapped before anything called it";
    constexpr int kThreads = 16;
    std::atomic<int> ready = 0;
    std::vector<long> results(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            results[size_t(t)] = probecalls::threaded(1000 + t);
        });
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(results[size_t(t)], (1000 + t) * 3 + 1) << "thread " << t;
    EXPECT_TRUE(probeMapped());
    EXPECT_STREQ(VELLUMARK_LAZY_PROBE, "libvm_lazyprobe.so.1");
}

// The first row of each table goes through the stub's first-call path, the
// rest through the slot it filled.
TEST(LazyStub, ArgumentsInRegistersAndOnTheStackArriveIntact)
{
    const long integerRows[][8] = {
        {1, 2, 3, 4, 5, 6, 7, 8},
        {-1, 0, 1l << 40, -(1l << 33), 77, -77, 123456789, -987654321},
        {8, 7, 6, 5, 4, 3, 2, 1},
    };
    for (const auto &r : integerRows)
        EXPECT_EQ(probecalls::integers(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]),
                  r[0] + 2 * r[1] + 3 * r[2] + 4 * r[3] + 5 * r[4] + 6 * r[5] + 7 * r[6] + 8 * r[7]);

    const double doubleRows[][10] = {
        {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5},
        {-1e10, 1e-10, 3.25, -0.125, 1e300, -1e300, 2.0, -2.0, 0.1, 0.2},
    };
    for (const auto &r : doubleRows)
        EXPECT_DOUBLE_EQ(probecalls::doubles(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]),
                         r[0] + 2 * r[1] + 3 * r[2] + 4 * r[3] + 5 * r[4] + 6 * r[5] + 7 * r[6] + 8 * r[7] + 9 * r[8] +
                             10 * r[9]);

    struct Mixed {
        int a;
        double b;
        long c;
        float d;
        const char *e;
        double f;
    };
    const Mixed mixedRows[] = {{3, 0.25, -40, 1.5f, "four", 6.75}, {-9, -1e5, 1l << 50, -0.5f, "", 1e-3}};
    for (const Mixed &m : mixedRows)
        EXPECT_DOUBLE_EQ(probecalls::mixed(m.a, m.b, m.c, m.d, m.e, m.f),
                         m.a + 2 * m.b + 3 * double(m.c) + 4 * double(m.d) + 5 * double(std::strlen(m.e)) + 6 * m.f);

    for (const long first : {5l, -100l}) {
        const ProbeQuad q = probecalls::quad(first, 7);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(q.values[k], first + k * 7) << k;
    }
}

// printf-like functions learn how many vector registers hold arguments from
// %al: the doubles come out right only if the stub kept it.
TEST(LazyStub, VariableArgumentsKeepTheirFloatingPointValues)
{
    struct Row {
        int number;
        double value;
        const char *text;
        double second;
        const char *expected;
    };
    const Row rows[] = {
        {42, 3.14159, "pi", 2.5, "42|3.142|pi|2.50"},
        {-7, -2.75, "small", 1e3, "-7|-2.750|small|1000.00"},
    };
    for (const Row &r : rows) EXPECT_EQ(probecalls::format(r.number, r.value, r.text, r.second), r.expected);
}

}  // namespace
#endif
