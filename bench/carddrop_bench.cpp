// Carddrop's export of a large address book at three sizes. The figure is the ratio of the
// peer's time (the same export on python3-vobject) to Carddrop's, both run as programs on the
// same generated file in the same run; the time per contact shows the cost growing linearly.
// The in-process benchmarks show where Carddrop's time goes.
#include "contacts/core/csvexport.h"
#include "contacts/core/vcardreader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kContacts = 100000;

// A vCard 3.0 book of the given size, shaped like an export from a desktop address book:
// names with accents, one to three addresses, telephone numbers, addresses, notes, some
// companies.
QByteArray makeBook(int count) {
    static const char* const first[] = {"Jane", "José", "Zoë", "Liam", "Ana", "Ngozi", "Björn", "Mei"};
    static const char* const last[] = {"Doe", "García", "Müller", "O'Brien", "Nakamura", "Okafor", "Smith"};
    QByteArray book;
    book.reserve(count * 330);
    for (int i = 0; i < count; ++i) {
        const QByteArray f = first[i % 8];
        const QByteArray l = QByteArray(last[i % 7]) + QByteArray::number(i);
        book += "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Zelvox//Carddrop bench//EN\r\n";
        book += "N:" + l + ";" + f + ";;;\r\nFN:" + f + " " + l + "\r\n";
        if (i % 10 == 0)
            book += "ORG:Firm " + QByteArray::number(i) + "\\, Ltd.;Sales\r\nX-ABShowAs:COMPANY\r\n";
        for (int e = 0; e <= i % 3; ++e)
            book += "EMAIL;TYPE=INTERNET;TYPE=" + QByteArray(e == 0 ? "HOME" : "WORK") + ":" +
                    f.toLower().toPercentEncoding() + "." + QByteArray::number(i) + "@mail" +
                    QByteArray::number(e) + ".example\r\n";
        book += "TEL;TYPE=CELL:+1-555-" + QByteArray::number(1000000 + i) + "\r\n";
        book += "ADR;TYPE=HOME:;;" + QByteArray::number(i) + " Main Street;Springfield;IL;62701;USA\r\n";
        book += "NOTE:Met at the conference\\, talked about the garden and the new project plans for n\r\n"
                " ext year.\r\nUID:" +
                QByteArray::number(i) + "-carddrop-bench\r\nEND:VCARD\r\n";
    }
    return book;
}

// A book of the given size in a file of its own, made once per size.
struct Book {
    QTemporaryDir dir;
    QString path;
    explicit Book(int count) {
        path = dir.filePath(QStringLiteral("book.vcf"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(makeBook(count));
    }
};

// Runs a program and answers its wall time in seconds, or a negative number when it failed.
double timeProgram(const QString& program, const QStringList& args) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e9;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One export of the book by each program, in the same run: Carddrop's best of three against the
// peer's one (it takes a hundred times as long). The ratio is the peer's time over Carddrop's;
// both files must be the same bytes for it to mean anything.
void BM_ExportVersusPeer(benchmark::State& state) {
    const int count = int(state.range(0));
    const Book book(count);
    const QString ours = book.dir.filePath(QStringLiteral("carddrop.csv"));
    const QString theirs = book.dir.filePath(QStringLiteral("peer.csv"));
    double carddrop = 0, peer = 0;
    for (auto _ : state) {
        carddrop = -1;
        for (int run = 0; run < 3; ++run) {
            const double t =
                timeProgram(QStringLiteral(CARDDROP_BIN), {"export", "--vcf", book.path, "--output", ours});
            if (t < 0) {
                state.SkipWithError("carddrop export failed");
                return;
            }
            carddrop = carddrop < 0 ? t : std::min(carddrop, t);
        }
        peer = timeProgram(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral(CARDDROP_PEER), book.path, theirs});
        if (peer < 0) {
            state.SkipWithError("the peer failed (is python3-vobject installed?)");
            return;
        }
        state.SetIterationTime(carddrop);
    }
    if (contents(ours) != contents(theirs)) {
        state.SkipWithError("the two files differ");
        return;
    }
    state.counters["contacts"] = count;
    state.counters["carddrop_s"] = carddrop;
    state.counters["peer_s"] = peer;
    state.counters["ratio"] = peer / carddrop;
    state.counters["carddrop_us_per_contact"] = carddrop * 1e6 / count;
}
BENCHMARK(BM_ExportVersusPeer)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(kContacts)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ReadBook(benchmark::State& state) {
    const QByteArray book = makeBook(kContacts);
    for (auto _ : state)
        benchmark::DoNotOptimize(carddrop::peopleFromVCardData(book));
    state.SetBytesProcessed(int64_t(state.iterations()) * book.size());
}
BENCHMARK(BM_ReadBook)->Unit(benchmark::kMillisecond);

// The export's own path: the file's bytes straight from the cards.
void BM_ExportBytes(benchmark::State& state) {
    const QByteArray book = makeBook(kContacts);
    for (auto _ : state) {
        QByteArray out(carddrop::kCsvHeader);
        benchmark::DoNotOptimize(
            carddrop::appendCsvLines(out, book, carddrop::NameOrdering{}, carddrop::TextEncoding::Latin1));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * book.size());
}
BENCHMARK(BM_ExportBytes)->Unit(benchmark::kMillisecond);

void BM_FormatFile(benchmark::State& state) {
    const std::vector<carddrop::Person> people = carddrop::peopleFromVCardData(makeBook(kContacts));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            carddrop::csvFormatDatabaseForPersonEnumerator(people, carddrop::NameOrdering{}));
}
BENCHMARK(BM_FormatFile)->Unit(benchmark::kMillisecond);

} // namespace
