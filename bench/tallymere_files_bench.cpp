// Opening and saving a Tallymere document of 1000, 10000 and 100000 assets (groups of 100, each
// asset with five user-defined fields), what a user with a large inventory waits for at every
// File > Open and File > Save.
//   The yardstick is plain I/O of the same bytes measured in the same run: the document's file
// written and read back as a plain file. Each row carries it ("plain_io_ms") and its ratio to it
// ("x_plain_io"), the figure to read; the three sizes show how the cost grows. Peak memory while
// a document is open is measured from outside by tallymere_files.sh.
#include "bench/tallymere_inventory.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>

namespace {

using namespace tallymere;

using bench::makeInventory;
using bench::setup;

struct Inventory {
    std::unique_ptr<AssetDocument> doc;
    QByteArray bytes; // the saved document
    QString path;     // where it is saved
};

// One inventory of each size, made when first asked for and kept for the run.
Inventory& inventory(std::int64_t assets) {
    static std::map<std::int64_t, Inventory> made;
    auto it = made.find(assets);
    if (it == made.end()) {
        Inventory inv;
        inv.doc = makeInventory(static_cast<int>(assets / 100), 100);
        inv.bytes = inv.doc->dataRepresentation();
        inv.path = setup().dir.filePath(QStringLiteral("inventory-%1.tallymere").arg(assets));
        inv.doc->saveToFile(inv.path);
        it = made.emplace(assets, std::move(inv)).first;
    }
    return it->second;
}

// The document's bytes written to a plain file and read back.
void plainIO(const QByteArray& bytes) {
    const QString path = setup().dir.filePath(QStringLiteral("plain.bin"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    out.close();
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(in.readAll());
}

double seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Plain I/O of the bytes, the best of five: the yardstick of the rows that call it.
double plainIOSeconds(const QByteArray& bytes) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        plainIO(bytes);
        best = std::min(best, seconds(start));
    }
    return best;
}

// Runs the work in the benchmark's loop and reports it beside plain I/O of the bytes.
template <class Work>
void besidePlainIO(benchmark::State& state, const QByteArray& bytes, Work&& work) {
    const double plain = plainIOSeconds(bytes);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += seconds(start);
    }
    const double each = total / static_cast<double>(state.iterations());
    state.counters["plain_io_ms"] = plain * 1000;
    state.counters["x_plain_io"] = each / plain;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

void BM_PlainIO(benchmark::State& state) {
    const QByteArray& bytes = inventory(state.range(0)).bytes;
    for (auto _ : state)
        plainIO(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_PlainIO)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading the file and decoding the document, as File > Open does.
void BM_Open(benchmark::State& state) {
    const Inventory& inv = inventory(state.range(0));
    besidePlainIO(state, inv.bytes, [&] {
        AssetDocument doc(*setup().store);
        QString error;
        if (!doc.readFromFile(inv.path, &error))
            state.SkipWithError(error.toStdString().c_str());
    });
}
BENCHMARK(BM_Open)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Encoding the document and writing it safely, as File > Save does.
void BM_Save(benchmark::State& state) {
    Inventory& inv = inventory(state.range(0));
    besidePlainIO(state, inv.bytes, [&] {
        if (!inv.doc->saveToFile(inv.path))
            state.SkipWithError("the document was not saved");
    });
}
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
