// What a Tallymere user waits for with a large inventory: 100000 assets in 1000 groups, each with
// five user-defined fields. The totals walk behind the reports and charts, and each export. The
// baseline is reading and writing the same number of bytes as a plain file in the same run; the
// figure to read is each operation's ratio to it. The HTML export writes three pictures and a
// page per asset, so it is measured on one group's worth (100 assets) beside the same baseline.
// Opening and saving the document are measured by bench_tallymere_files.
#include "assets/core/exports.h"
#include "assets/core/reports.h"
#include "assets/core/treewalks.h"
#include "bench/tallymere_inventory.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace tallymere;

using bench::makeInventory;
using bench::setup;

AssetDocument& large() {
    static std::unique_ptr<AssetDocument> doc = makeInventory(1000, 100);
    return *doc;
}

const QByteArray& largeBytes() {
    static const QByteArray bytes = large().dataRepresentation();
    return bytes;
}

// The same number of bytes written to a plain file and read back.
void plainFileRoundTrip(benchmark::State& state, const QByteArray& bytes) {
    const QString path = setup().dir.filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(in.readAll());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes.size());
}

void BM_Baseline_PlainFile(benchmark::State& state) {
    plainFileRoundTrip(state, largeBytes());
}
BENCHMARK(BM_Baseline_PlainFile)->Unit(benchmark::kMillisecond);

// What the summary report and the charts add up after every change.
void BM_TotalsWalk(benchmark::State& state) {
    const ZVNode& root = *large().rootNode();
    for (auto _ : state) {
        benchmark::DoNotOptimize(totalLeafNodesUnderNode(root));
        benchmark::DoNotOptimize(totalCurrentLeafNodesUnderNode(root));
        benchmark::DoNotOptimize(totalCurrentLeafNodesValueUnderNode(root));
        benchmark::DoNotOptimize(totalDisposedLeafNodesValueUnderNode(root));
        for (const QString& code : mathCodes())
            benchmark::DoNotOptimize(listOfAllFieldsWithTotalsUnderNode(mathCodeNamed(code), root));
        benchmark::DoNotOptimize(pieChartAWedges(root));
        benchmark::DoNotOptimize(pieChartBWedges(root));
        benchmark::DoNotOptimize(barChartAPairs(root));
        benchmark::DoNotOptimize(barChartBPairs(root));
    }
}
BENCHMARK(BM_TotalsWalk)->Unit(benchmark::kMillisecond);

void BM_ExportSQL(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::writeFileAtomically(
            setup().dir.filePath(QStringLiteral("out.sql")), sqlScript(*large().rootNode(), true).toUtf8()));
}
BENCHMARK(BM_ExportSQL)->Unit(benchmark::kMillisecond);

void BM_ExportCSV(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::writeFileAtomically(
            setup().dir.filePath(QStringLiteral("out.txt")),
            delimitedText(*large().rootNode(), QStringLiteral("\n"), QStringLiteral(",")).toUtf8()));
}
BENCHMARK(BM_ExportCSV)->Unit(benchmark::kMillisecond);

void BM_ExportXML(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            platform::writeFileAtomically(setup().dir.filePath(QStringLiteral("out.xml")),
                                          QByteArray::fromStdString(*xmlPropertyList(*large().rootNode()))));
}
BENCHMARK(BM_ExportXML)->Unit(benchmark::kMillisecond);

AssetDocument& oneGroup() {
    static std::unique_ptr<AssetDocument> doc = makeInventory(1, 100);
    return *doc;
}

void BM_Baseline_PlainFile_OneGroup(benchmark::State& state) {
    static const QByteArray bytes = oneGroup().dataRepresentation();
    plainFileRoundTrip(state, bytes);
}
BENCHMARK(BM_Baseline_PlainFile_OneGroup)->Unit(benchmark::kMillisecond);

void BM_ExportHTML_OneGroup(benchmark::State& state) {
    AssetDocument& doc = oneGroup();
    for (auto _ : state)
        benchmark::DoNotOptimize(exportHTMLFiles(*doc.rootNode(), doc.defaultBlankImage(),
                                                 QStringLiteral("%d %b %Y"), setup().dir.path()));
}
BENCHMARK(BM_ExportHTML_OneGroup)->Unit(benchmark::kMillisecond);

} // namespace
