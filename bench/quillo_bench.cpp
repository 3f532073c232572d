// What a Quillo user waits for: the schedule built after Calculate with its four reports (up to
// the 20001 rows of a payment that never pays the loan off) and the schedule recomputed after
// typing an extra payment into one row of a weekly loan. Each is measured beside the same loop
// written plainly over doubles and a millisecond clock, in the same run: the "ratio" counter is
// the document's time over the plain loop's (goal: within 1.5). Both run in TZ=UTC and in
// TZ=America/New_York (daylight saving, and dates past 2038), each at three sizes.
// The document's figures include what it does besides the loop: calendar dates in local time,
// the reports that follow every build, and the bookkeeping of the window's labels.
#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "platform/fakes/fakes.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kZones[] = {"UTC", "America/New_York"};

struct Setup {
    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();
    quillo::Preferences prefs{*store};
    explicit Setup(int zone) {
        qputenv("TZ", kZones[zone]);
        tzset();
    }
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

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void report(benchmark::State& state, double document, double plain, size_t rows) {
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["plain_us"] = plain * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = document / plain;
    state.SetLabel(kZones[state.range(0)]);
}

// A new schedule of state.range(1) weekly rows whose payment never covers the interest (20001
// rows is the schedule's cap), with its reports, from a start date in 2024 (rows past 2038).
void BM_Schedule(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    const auto rows = static_cast<double>(state.range(1));
    quillo::LoanDocument doc(setup.prefs);
    doc.editForm().startDateField = platform::CalendarDate::fromLocal(2024, 6, 3);
    quillo::LoanDocument::Figures figures;
    figures.p = 100000;
    figures.pmt = 100; // below the weekly interest: the balance only grows
    figures.irpp = 0.5;
    figures.ppy = 52;
    figures.n = rows / 52;
    doc.setFigures(figures);
    std::vector<PlainRow> plainRows;
    double document = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        doc.populateItems();
        benchmark::DoNotOptimize(doc.items().data());
        const double d = seconds(t0);
        t0 = Clock::now();
        plainSchedule(plainRows, 100000, 100, 0.5, 52, rows / 52, false);
        benchmark::DoNotOptimize(plainRows.data());
        plain += seconds(t0);
        document += d;
        state.SetIterationTime(d);
    }
    if (plainRows.size() != doc.items().size())
        state.SkipWithError("the two loops made different numbers of rows");
    report(state, document, plain, doc.items().size());
}
BENCHMARK(BM_Schedule)
    ->ArgsProduct({{0, 1}, {5200, 10400, 20001}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An extra payment typed into one row of a weekly loan of 7.5, 15 and 30 years (390 to 1560
// rows), and typed away again: the schedule and its reports recomputed each time.
void BM_EditOneRow(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    const double years = static_cast<double>(state.range(1)) / 52;
    quillo::LoanDocument doc(setup.prefs);
    doc.editForm().principalField = 250000;
    doc.editForm().periodField = years;
    doc.editForm().paymentsPerYearField = 52;
    doc.editForm().interestRateField = 5.5;
    doc.editForm().tpyicField = 12;
    doc.editForm().startDateField = platform::CalendarDate::fromLocal(2024, 6, 3);
    if (doc.calculate()) {
        state.SkipWithError("the loan was refused");
        return;
    }
    // The same terms through the same formulas for the plain loop.
    const double irpp =
        100 * doc.converter().interestRatePerPayment(doc.converter().effectiveAnnualRate(12, 0.055), 52);
    const double pmt = doc.converter().calculatePayment(5.5, 250000, years, 52, 12);
    std::vector<PlainRow> rows;
    plainSchedule(rows, 250000, pmt, irpp, 52, years, false);
    double extra = 0, document = 0, plain = 0;
    for (auto _ : state) {
        extra = extra == 0 ? 25 : 0;
        auto t0 = Clock::now();
        doc.setExtraForRow(100, extra);
        benchmark::DoNotOptimize(doc.items().data());
        const double d = seconds(t0);
        t0 = Clock::now();
        rows[100].extra = extra;
        plainSchedule(rows, 250000, pmt, irpp, 52, years, true);
        benchmark::DoNotOptimize(rows.data());
        plain += seconds(t0);
        document += d;
        state.SetIterationTime(d);
    }
    report(state, document, plain, doc.items().size());
}
BENCHMARK(BM_EditOneRow)
    ->ArgsProduct({{0, 1}, {390, 780, 1560}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Solving a loan of 400 years of weekly payments (the schedule's cap of 20001 rows) as
// `quillo solve` does, then saving it as `quillo solve --save` does, in the same iterations:
// "ratio" is solve and save over the solve alone, "save_ms" the save's part. The command's own
// figures also hold its start, the same with the save and without.
void BM_SolveAndSave(benchmark::State& state) {
    Setup setup(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loan.loan"));
    double solving = 0, saving = 0;
    size_t rows = 0;
    for (auto _ : state) {
        quillo::LoanDocument doc(setup.prefs);
        doc.setCustomPreferenceFields();
        quillo::LoanForm& f = doc.editForm();
        f.principalField.setDouble(100000);
        f.interestRateField.setDouble(5);
        f.paymentsPerYearField.setDouble(52);
        f.tpyicField.setDouble(52);
        f.periodField.setDouble(400);
        f.startDateField = platform::CalendarDate::fromLocal(2024, 6, 3);
        auto t0 = Clock::now();
        if (doc.calculate()) {
            state.SkipWithError("the loan was refused");
            return;
        }
        const double solve = seconds(t0);
        t0 = Clock::now();
        if (!doc.saveToFile(path)) {
            state.SkipWithError("the save failed");
            return;
        }
        const double save = seconds(t0);
        solving += solve;
        saving += save;
        rows = doc.items().size();
        state.SetIterationTime(solve + save);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["save_ms"] = saving * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = (solving + saving) / solving;
}
BENCHMARK(BM_SolveAndSave)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same loan through the command, as a user runs it: `quillo solve` and `quillo solve --save`
// in turn, each a whole process with its start. "ratio" is the time with the save over the time
// without (goal: within 2).
void BM_SolveCommandSave(benchmark::State& state) {
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const QStringList solve = {
        QStringLiteral("solve"),     QStringLiteral("--principal"), QStringLiteral("100000"),
        QStringLiteral("--rate"),    QStringLiteral("5"),           QStringLiteral("--ppy"),
        QStringLiteral("52"),        QStringLiteral("--tpyic"),     QStringLiteral("52"),
        QStringLiteral("--period"),  QStringLiteral("400"),         QStringLiteral("--start"),
        QStringLiteral("2024-06-03")};
    const QStringList save =
        solve + QStringList{QStringLiteral("--save"), dir.filePath(QStringLiteral("loan.loan"))};
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(QUILLO_BIN), args);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return -1.0;
        return static_cast<double>(t.nsecsElapsed()) / 1e9;
    };
    double without = 0, with = 0;
    for (auto _ : state) {
        const double a = run(solve);
        const double b = run(save);
        if (a < 0 || b < 0) {
            state.SkipWithError("quillo solve failed");
            return;
        }
        without += a;
        with += b;
        state.SetIterationTime(b);
    }
    state.counters["solve_ms"] = without * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = with / without;
}
BENCHMARK(BM_SolveCommandSave)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
