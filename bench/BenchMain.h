// What the micro-benchmarks share: an offscreen application with the runtime started, and manual timing.
#pragma once

#include "forms/Runtime.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <chrono>

namespace BenchMain {

// Times one step; the set-up around it stays outside the figure.
template <typename Step> void timed(benchmark::State &state, Step &&step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
}

inline bool &failed()
{
    static bool failed = false;
    return failed;
}

// A benchmark that did not end where it should measured something else: it is reported, and the run fails.
inline void expect(benchmark::State &state, bool ok, const char *what)
{
    if (ok)
        return;
    state.SkipWithError(what);
    failed() = true;
}

inline int run(int argc, char *argv[])
{
    // Keys and windows need no display: the offscreen platform paints into memory.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    forms::Runtime::start(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failed() ? 1 : 0;
}

} // namespace BenchMain

#define KESTRAVA_BENCH_MAIN()                                                                                          \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        return BenchMain::run(argc, argv);                                                                             \
    }
