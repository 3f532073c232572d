// The two iterative solvers, which the loan window and every comparison call on Calculate.
// The closed-form payment is measured beside them as the baseline: the figure to read is the
// ratio of each solver to it.
#include "finance/zvloanfunctions.h"

#include <benchmark/benchmark.h>

namespace {

const zv::ZVLoanFunctions f;

void closedFormPayment(benchmark::State& state) {
    double rate = 6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.calculatePayment(rate, 100000, 25, 12, 12));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(closedFormPayment);

void solveTerm(benchmark::State& state) {
    const double payment = static_cast<double>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.calculateTerm(6, payment, 100000, 12, 12));
}
// 645 converges in about 30 steps; 400 never converges and runs all 5000.
BENCHMARK(solveTerm)->Arg(645)->Arg(700)->Arg(400);

void solveRate(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(f.calculateInterest(100000, 700, 25, 12, 12));
}
BENCHMARK(solveRate);

} // namespace
