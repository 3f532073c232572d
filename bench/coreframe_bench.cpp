// What a user of the asset and loan windows waits for in the framework: writing and reading a
// document's node tree, sorting it, and drawing a chart into a file.
//   Tree coding is measured beside the same values archived as plain dictionaries (no node
//   objects, no parent references): the ratio is what the tree structure costs.
//   A pie chart written as PNG is measured beside computing its layout alone: the ratio is what
//   painting and encoding cost over the geometry.
#include "bench/runbenchmarks.h"
#include "coreframe/zvcharts.h"
#include "coreframe/zvnode.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

using platform::ArchiveValue;

namespace {

ZVNode::Data assetData(int i) {
    return {{"itemName", ArchiveValue("Asset " + std::to_string(i))},
            {"purchasePrice", ArchiveValue(100.0 + i)},
            {"serialNumber", ArchiveValue("SN-" + std::to_string(i * 7919))},
            {"purchaseDate", ArchiveValue(platform::ArchiveDate{7.0e8 + i * 86400.0})},
            {"lifeYears", ArchiveValue(5)},
            {"notes", ArchiveValue("bought at the shop on the corner")}};
}

// Groups of ten assets under the root.
ZVNode::Ptr makeTree(int assets) {
    auto root = ZVNode::create();
    ZVNode::Ptr group;
    for (int i = 0; i < assets; ++i) {
        if (i % 10 == 0) {
            group = ZVNode::nodeWithData({{"itemName", ArchiveValue("Group " + std::to_string(assets - i))}},
                                         false);
            root->insertChild(group, 0);
        }
        group->insertChild(ZVNode::nodeWithData(assetData(assets - i), true), 0);
    }
    return root;
}

ArchiveValue makeFlat(int assets) {
    ArchiveValue::Array rows;
    for (int i = 0; i < assets; ++i) {
        const auto data = assetData(i);
        rows.emplace_back(ArchiveValue::Dictionary(data.begin(), data.end()));
    }
    return ArchiveValue(std::move(rows));
}

platform::Bytes archive(const ArchiveValue& value) {
    platform::KeyedArchiver archiver;
    archiver.encodeObject("rootNode", value);
    return archiver.finishBinary();
}

void writeTree(benchmark::State& state) {
    const auto root = makeTree(static_cast<int>(state.range(0)));
    const ArchiveValue value(std::static_pointer_cast<platform::Archivable>(root));
    for (auto _ : state)
        benchmark::DoNotOptimize(archive(value));
}
BENCHMARK(writeTree)->Arg(200)->Arg(2000);

void writeFlatBaseline(benchmark::State& state) {
    const ArchiveValue value = makeFlat(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(archive(value));
}
BENCHMARK(writeFlatBaseline)->Arg(200)->Arg(2000);

void readTree(benchmark::State& state) {
    const auto bytes = archive(ArchiveValue(
        std::static_pointer_cast<platform::Archivable>(makeTree(static_cast<int>(state.range(0))))));
    for (auto _ : state) {
        std::string error;
        auto reader = platform::KeyedUnarchiver::open(bytes, &error);
        ZVNodeReading reading;
        auto root = reader->decodeObject("rootNode").toObjectOf<ZVNode>();
        benchmark::DoNotOptimize(reading.adopt(root));
    }
}
BENCHMARK(readTree)->Arg(200)->Arg(2000);

void readFlatBaseline(benchmark::State& state) {
    const auto bytes = archive(makeFlat(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::string error;
        auto reader = platform::KeyedUnarchiver::open(bytes, &error);
        benchmark::DoNotOptimize(reader->decodeObject("rootNode"));
    }
}
BENCHMARK(readFlatBaseline)->Arg(200)->Arg(2000);

void sortTree(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto root = makeTree(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        root->recursiveSortChildren();
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        root.reset(); // freeing the tree is not part of sorting it
        state.ResumeTiming();
    }
}
BENCHMARK(sortTree)->Arg(2000);

ZVPieChart samplePie() {
    ZVPieChart pie;
    pie.addWedgeWithColor(Qt::red, 0.6, QStringLiteral("Principal"));
    pie.addWedgeWithColor(Qt::blue, 0.3, QStringLiteral("Interest"));
    pie.addWedgeWithColor(Qt::darkGreen, 0.1, QStringLiteral("Insurance"));
    return pie;
}

void pieLayoutBaseline(benchmark::State& state) {
    const ZVPieChart pie = samplePie();
    for (auto _ : state)
        benchmark::DoNotOptimize(pie.chartLayout(QSizeF(400, 300)));
}
BENCHMARK(pieLayoutBaseline);

void piePng(benchmark::State& state) {
    ZVPieChart pie = samplePie();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pie.png"));
    for (auto _ : state)
        benchmark::DoNotOptimize(pie.writeImageFile(path, QSizeF(400, 300)));
}
BENCHMARK(piePng);

} // namespace

int main(int argc, char** argv) {
    // Charts draw text, which needs a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
