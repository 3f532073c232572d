// What a Quillo user waits for: the schedule built after Calculate (at worst the 20001 rows of a
// payment that never pays the loan off) and the schedule recomputed after typing an extra
// payment into one row of a 30-year weekly loan. Each is measured beside the same loop written
// plainly over doubles and a millisecond clock; the figure to read is the ratio of the two.
// The document's figures include what it does besides the loop: calendar dates in local time,
// the reports that follow every build, and the bookkeeping of the window's labels.
#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "platform/fakes/fakes.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

struct Setup {
    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();
    Setup() { quillo::Preferences::setStore(store.get()); }
    ~Setup() { quillo::Preferences::setStore(nullptr); }
};

struct PlainRow {
    double payment, balance, startBalance, principal, interest, extra, appreciation, equity, totalPrincipal,
        totalInterest, paymentPI;
    long long when;
    bool skip;
};

// The schedule loop with nothing around it: weekly dates as a fixed step of milliseconds.
void plainSchedule(std::vector<PlainRow>& rows, double p, double pmt, double irpp, double ppy, double n,
                   bool keepRows) {
    if (!keepRows)
        rows.clear();
    double h = p, tp = 0, ti = 0;
    long long when = 1717387200000LL;
    for (int i = 1;; ++i) {
        double o = h * irpp / 100;
        double t = h < pmt + o ? h : pmt - o;
        if (!keepRows || rows.size() < static_cast<size_t>(i))
            rows.push_back(PlainRow{});
        PlainRow& r = rows[static_cast<size_t>(i - 1)];
        if (r.skip) {
            h += o;
            t = o = 0;
        }
        const double extra = r.extra > 0 ? static_cast<float>(r.extra) : 0.0;
        const double nb = h < t + extra ? 0 : h - t - extra;
        tp += t;
        ti += o;
        const double rate = 0; // no appreciation, as in the documents below
        const double value = rate == 0 ? p : p * std::pow(1.0 + rate, i / ppy);
        r = PlainRow{
            static_cast<double>(i), nb, h, t, o, extra, value, value - nb, tp, ti, t + o, when, r.skip};
        when += 7 * 86400000LL;
        h = nb;
        if (i > 20000 || i == ppy * n || nb <= 0.009)
            break;
    }
}

void documentWorstCase(benchmark::State& state) {
    Setup setup;
    quillo::LoanDocument doc;
    doc.form.startDateField = platform::CalendarDate::fromLocal(2024, 6, 3);
    doc.g_p = 100000;
    doc.g_pmt = 100; // below the weekly interest: the balance only grows
    doc.g_irpp = 0.5;
    doc.g_ppy = 52;
    doc.g_n = 1000;
    for (auto _ : state) {
        doc.populateItems();
        benchmark::DoNotOptimize(doc.items.data());
    }
    state.counters["rows"] = static_cast<double>(doc.items.size());
}
BENCHMARK(documentWorstCase)->Unit(benchmark::kMillisecond);

void plainWorstCase(benchmark::State& state) {
    std::vector<PlainRow> rows;
    for (auto _ : state) {
        plainSchedule(rows, 100000, 100, 0.5, 52, 1000, false);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(plainWorstCase)->Unit(benchmark::kMillisecond);

void documentWeeklyEdit(benchmark::State& state) {
    Setup setup;
    quillo::LoanDocument doc;
    doc.form.principalField = 250000;
    doc.form.periodField = 30;
    doc.form.paymentsPerYearField = 52;
    doc.form.interestRateField = 5.5;
    doc.form.tpyicField = 12;
    doc.form.startDateField = platform::CalendarDate::fromLocal(2024, 6, 3);
    if (doc.calculate())
        state.SkipWithError("the loan was refused");
    double extra = 0;
    for (auto _ : state) {
        extra = extra == 0 ? 25 : 0;
        doc.setExtraForRow(100, extra);
        benchmark::DoNotOptimize(doc.items.data());
    }
    state.counters["rows"] = static_cast<double>(doc.items.size());
}
BENCHMARK(documentWeeklyEdit)->Unit(benchmark::kMicrosecond);

void plainWeeklyEdit(benchmark::State& state) {
    const quillo::LoanDocument sizes; // the same terms as above, through the same formulas
    const double irpp =
        100 * sizes.converter().interestRatePerPayment(sizes.converter().effectiveAnnualRate(12, 0.055), 52);
    const double pmt = sizes.converter().calculatePayment(5.5, 250000, 30, 52, 12);
    std::vector<PlainRow> rows;
    plainSchedule(rows, 250000, pmt, irpp, 52, 30, false);
    double extra = 0;
    for (auto _ : state) {
        extra = extra == 0 ? 25 : 0;
        rows[100].extra = extra;
        plainSchedule(rows, 250000, pmt, irpp, 52, 30, true);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(plainWeeklyEdit)->Unit(benchmark::kMicrosecond);

} // namespace
