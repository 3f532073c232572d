// The end of the main of a benchmark program that prepares something first (an application
// object, a helper mode): runs the benchmarks as Google Benchmark's own main does.
#pragma once

#include <benchmark/benchmark.h>

inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
