// What a Tallymere user waits for with a large inventory, at 1000, 10000 and 100000 assets in
// groups of 100, each asset with five user-defined fields: each export, the HTML export, and the
// totals behind the reports and charts. (Opening and saving are measured by bench_tallymere_files.)
//
// Every file operation is measured next to plain I/O of the same bytes in the same run: each
// iteration also writes the operation's output to a plain file and reads it back (for the HTML
// export: copies the exported folder, as cp -r does), and the counter "x_plain_io" is the
// operation's time over that; "x_synced_io" is the same over plain I/O that also waits for the disk,
// as the export's atomic write does. The totals are absolute: an update after one asset changes, and a
// full walk, beside the barest walk of the same tree.
#include "assets/core/assetdocument.h"
#include "assets/core/exports.h"
#include "assets/core/preferences.h"
#include "assets/core/treewalks.h"
#include "bench/tallymere_inventory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

using namespace tallymere;
using Clock = std::chrono::steady_clock;

using bench::setup;

AssetDocument& inventory(int assets) {
    static std::map<int, std::unique_ptr<AssetDocument>> docs;
    auto& doc = docs[assets];
    if (!doc)
        doc = bench::makeInventory(assets / 100, 100);
    return *doc;
}

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Writing the bytes to a plain file and reading them back; synced: with the flush to the disk
// that an export's atomic write also waits for.
double plainIO(const QByteArray& bytes, bool synced = false) {
    const QString path = setup().dir.filePath(QStringLiteral("plain.bin"));
    const auto start = Clock::now();
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            return 0;
        if (synced && ::fsync(out.handle()) != 0)
            return 0;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    benchmark::DoNotOptimize(in.readAll());
    return seconds(start);
}

// Runs op (which answers the bytes it wrote) and the plain I/O of those bytes in each iteration.
template <class Op>
void againstPlainIO(benchmark::State& state, Op op) {
    double opSeconds = 0, plainSeconds = 0, syncedSeconds = 0, bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const QByteArray written = op();
        const double took = seconds(start);
        state.SetIterationTime(took);
        opSeconds += took;
        plainSeconds += plainIO(written);
        syncedSeconds += plainIO(written, true);
        bytes += static_cast<double>(written.size());
    }
    state.counters["x_plain_io"] = plainSeconds > 0 ? opSeconds / plainSeconds : 0;
    state.counters["plain_io_ms"] = 1000 * plainSeconds / static_cast<double>(state.iterations());
    state.counters["x_synced_io"] = syncedSeconds > 0 ? opSeconds / syncedSeconds : 0;
    state.counters["MB"] = bytes / static_cast<double>(state.iterations()) / 1e6;
}

// The export step alone: the text built and written to its file.
void BM_ExportSQL(benchmark::State& state) {
    const ZVNode& root = *inventory(static_cast<int>(state.range(0))).rootNode();
    const QString path = setup().dir.filePath(QStringLiteral("out.sql"));
    againstPlainIO(state, [&] {
        const QByteArray text = sqlScript(root, true).toUtf8();
        benchmark::DoNotOptimize(platform::writeFileAtomically(path, text));
        return text;
    });
}

void BM_ExportCSV(benchmark::State& state) {
    const ZVNode& root = *inventory(static_cast<int>(state.range(0))).rootNode();
    const QString path = setup().dir.filePath(QStringLiteral("out.txt"));
    againstPlainIO(state, [&] {
        const QByteArray text = delimitedText(root, QStringLiteral("\n"), QStringLiteral(",")).toUtf8();
        benchmark::DoNotOptimize(platform::writeFileAtomically(path, text));
        return text;
    });
}

void BM_ExportXML(benchmark::State& state) {
    const ZVNode& root = *inventory(static_cast<int>(state.range(0))).rootNode();
    const QString path = setup().dir.filePath(QStringLiteral("out.xml"));
    againstPlainIO(state, [&] {
        const QByteArray text = QByteArray::fromStdString(*xmlPropertyList(root));
        benchmark::DoNotOptimize(platform::writeFileAtomically(path, text));
        return text;
    });
}

// The HTML export next to a copy of the folder it wrote.
void BM_ExportHTML(benchmark::State& state) {
    AssetDocument& doc = inventory(static_cast<int>(state.range(0)));
    const QString into = setup().dir.filePath(QStringLiteral("html"));
    QDir().mkpath(into);
    const std::filesystem::path exported = (into + QStringLiteral("/Tallymere Export")).toStdString();
    const std::filesystem::path copy = setup().dir.filePath(QStringLiteral("html-copy")).toStdString();
    double exportSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        // Into a folder without an earlier export, as the copy goes into a new folder; removing
        // an earlier export is the file system's work on unlinking, measured by neither.
        std::filesystem::remove_all(exported);
        const auto start = Clock::now();
        if (!exportHTMLFiles(*doc.rootNode(), doc.defaultBlankImage(), QStringLiteral("%d %b %Y"), into))
            state.SkipWithError("export failed");
        const double took = seconds(start);
        state.SetIterationTime(took);
        exportSeconds += took;
        std::filesystem::remove_all(copy);
        const auto copyStart = Clock::now();
        std::filesystem::copy(exported, copy, std::filesystem::copy_options::recursive);
        copySeconds += seconds(copyStart);
    }
    state.counters["x_copy"] = copySeconds > 0 ? exportSeconds / copySeconds : 0;
    state.counters["copy_ms"] = 1000 * copySeconds / static_cast<double>(state.iterations());
}

// One asset changed: its figures leave and enter every group above it.
void BM_TotalsUpdate(benchmark::State& state) {
    AssetDocument& doc = inventory(static_cast<int>(state.range(0)));
    const NodePtr asset = doc.rootNode()->lastChild()->lastChild();
    float value = 1;
    for (auto _ : state) {
        asset->setObject(floatValue(value += 1), key::assetCurrentValue);
        doc.olds().assetChanged(*asset);
        benchmark::DoNotOptimize(doc.totals().all().totalCurrentLeafNodesValue());
    }
}

// The tree walked as plainly as it can be, reading one entry and the fields of every asset: the
// floor under any walk of the tree, set by how the nodes hold their data.
void BM_BareWalk(benchmark::State& state) {
    AssetDocument& doc = inventory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        forEachLeaf(*doc.rootNode(), [&](ZVNode& a) {
            sum += entryOf(a, key::assetCurrentValue).toReal();
            forEachField(a, [&](const AssetField& f) { sum += f.fieldNumberValue().toReal(); });
        });
        benchmark::DoNotOptimize(sum);
    }
}

// The walk after opening: every group's totals counted afresh.
void BM_TotalsFullWalk(benchmark::State& state) {
    AssetDocument& doc = inventory(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        doc.olds().recount();
        benchmark::DoNotOptimize(doc.totals().all().totalLeafNodes());
    }
}

BENCHMARK(BM_TotalsUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TotalsFullWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportSQL)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCSV)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXML)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHTML)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
