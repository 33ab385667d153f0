#pragma once
// The end of a benchmark program's main, once it has made the Qt application
// and whatever its benchmarks share: the benchmarks the command line names
// are run, and an argument no benchmark takes is refused.
#include <benchmark/benchmark.h>

namespace benchmain {

inline int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchmain
