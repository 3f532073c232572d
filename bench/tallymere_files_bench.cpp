// Opening and saving a Tallymere document of 1000, 10000 and 100000 assets (groups of 100, each
// asset with five user-defined fields), what a user with a large inventory waits for at every
// File > Open and File > Save.
//   The yardstick is plain I/O of the same bytes measured in the same run: the document's file
// written and read back as a plain file. Each row carries it ("plain_io_ms") and its ratio to it
// ("x_plain_io"), the figure to read; the three sizes show how the cost grows.
//   Memory is measured in a fresh process (this program run again with --open-peak FILE), so
// that the inventories this run keeps do not count: its resident memory just before opening, its
// high-water mark while opening, and what stays resident while the document is open, each over
// the file's size ("x_file").
#include "bench/runbenchmarks.h"
#include "bench/tallymere_inventory.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A figure of /proc/self/status ("VmRSS", "VmHWM") in bytes; -1 when it can not be read.
long long statusBytes(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    long long kB = -1;
    char line[256];
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kB = std::atoll(line + length + 1);
            break;
        }
    std::fclose(f);
    return kB < 0 ? -1 : kB * 1024;
}

// The child's side of BM_OpenMemory: opens the document as File > Open does and prints the
// resident bytes before opening, the high-water mark while opening and the resident bytes with
// the document open.
int openPeak(const char* path) {
    setup();
    AssetDocument doc(*setup().store);
    // The high-water mark starts again from what is resident now.
    if (std::FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", reset);
        std::fclose(reset);
    }
    const long long before = statusBytes("VmRSS");
    QString error;
    if (!doc.readFromFile(QString::fromLocal8Bit(path), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const long long peak = statusBytes("VmHWM");
    const long long open = statusBytes("VmRSS");
    std::printf("%lld %lld %lld\n", before, peak, open);
    return 0;
}

// Memory of opening a document, measured in a fresh process.
void BM_OpenMemory(benchmark::State& state) {
    const Inventory& inv = inventory(state.range(0));
    const QByteArray path = QFile::encodeName(inv.path);
    long long before = 0, peak = 0, open = 0;
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char option[] = "--open-peak";
        char* argv[] = {const_cast<char*>("bench_tallymere_files"), option,
                        const_cast<char*>(path.constData()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char text[128] = {};
        std::size_t got = 0;
        for (ssize_t n; got + 1 < sizeof text && (n = ::read(out[0], text + got, sizeof text - 1 - got)) > 0;)
            got += static_cast<std::size_t>(n);
        ::close(out[0]);
        int status = 0;
        if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0 || std::sscanf(text, "%lld %lld %lld", &before, &peak, &open) != 3) {
            state.SkipWithError("the document was not opened in a fresh process");
            return;
        }
    }
    const double file = static_cast<double>(inv.bytes.size());
    state.counters["file_MB"] = file / 1e6;
    state.counters["base_MB"] = static_cast<double>(before) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak - before) / 1e6;
    state.counters["open_MB"] = static_cast<double>(open - before) / 1e6;
    state.counters["peak_x_file"] = static_cast<double>(peak - before) / file;
    state.counters["open_x_file"] = static_cast<double>(open - before) / file;
}
BENCHMARK(BM_OpenMemory)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// This program measures in its own process, or, with --open-peak FILE, opens one document for
// BM_OpenMemory.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--open-peak") == 0)
        return openPeak(argv[2]);
    return runBenchmarks(argc, argv);
}
