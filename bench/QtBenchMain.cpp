// The main of the benchmarks that need a Qt application and nothing more;
// a benchmark with a main of its own doesn't take this one from the archive.
#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
