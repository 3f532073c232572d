// Carddrop's export of a large address book. The figure is the ratio of the peer's time (the
// same export on python3-vobject) to Carddrop's, both run as programs on the same generated
// file in the same run; the in-process benchmarks show where Carddrop's time goes.
#include "contacts/core/csvexport.h"
#include "contacts/core/vcardreader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

struct Fixture {
    QTemporaryDir dir;
    QString book;
    Fixture() {
        book = dir.filePath("book.vcf");
        QFile f(book);
        if (f.open(QIODevice::WriteOnly))
            f.write(makeBook(kContacts));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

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

void BM_ExportVersusPeer(benchmark::State& state) {
    Fixture& f = fixture();
    const QString ours = f.dir.filePath("carddrop.csv");
    const QString theirs = f.dir.filePath("peer.csv");
    double peerTotal = 0, oursTotal = 0;
    for (auto _ : state) {
        const double a =
            timeProgram(QStringLiteral(CARDDROP_BIN), {"export", "--vcf", f.book, "--output", ours});
        const double b =
            timeProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CARDDROP_PEER), f.book, theirs});
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "carddrop export failed"
                                      : "the peer failed (is python3-vobject installed?)");
            return;
        }
        state.SetIterationTime(a);
        oursTotal += a;
        peerTotal += b;
    }
    QFile a(ours), b(theirs);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    // Both programs must have done the same work for the ratio to mean anything.
    if (a.readAll() != b.readAll())
        state.SkipWithError("the two files differ");
    state.counters["contacts"] = kContacts;
    state.counters["carddrop_s"] = oursTotal / double(state.iterations());
    state.counters["peer_s"] = peerTotal / double(state.iterations());
    state.counters["ratio"] = oursTotal > 0 ? peerTotal / oursTotal : 0;
}
BENCHMARK(BM_ExportVersusPeer)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ReadBook(benchmark::State& state) {
    const QByteArray book = makeBook(kContacts);
    for (auto _ : state)
        benchmark::DoNotOptimize(carddrop::peopleFromVCardData(book));
    state.SetBytesProcessed(int64_t(state.iterations()) * book.size());
}
BENCHMARK(BM_ReadBook)->Unit(benchmark::kMillisecond);

void BM_FormatFile(benchmark::State& state) {
    const std::vector<carddrop::Person> people = carddrop::peopleFromVCardData(makeBook(kContacts));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            carddrop::csvFormatDatabaseForPersonEnumerator(people, carddrop::NameOrdering{}));
}
BENCHMARK(BM_FormatFile)->Unit(benchmark::kMillisecond);

} // namespace
