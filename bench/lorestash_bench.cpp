// What a Lorestash user waits for on a large knowledge base (100000 posts, about 200 MB of
// UTF-16): the load at start, the table after one keystroke in the search field, and the save
// after every confirmed change. Each figure is also given as a multiple of reading or writing
// the same bytes as a plain file, measured in the same iteration.
#include "knowledge/core/knowledgebase.h"
#include "knowledge/core/xmlfile.h"

#include "platform/atomicfile.h"
#include "platform/preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lorestash;

namespace {

constexpr int kPosts = 100000;

// A generated knowledge base on disk, made once for all benchmarks.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    qint64 bytes = 0;

    Fixture() {
        QDir().mkpath(dir.path() + QStringLiteral("/Lorestash"));
        file = dir.path() + QStringLiteral("/Lorestash/Lorestash.xml");
        static const char* const words[] = {"install", "kernel",  "module", "option", "network", "printer",
                                            "backup",  "restore", "script", "server", "client",  "config",
                                            "update",  "version", "driver", "window", "folder",  "archive"};
        LorpostCollection posts;
        quint32 seed = 12345;
        const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < kPosts; ++i) {
            Lorpost p;
            p.setCategory(QStringLiteral("Category %1").arg(i % 40));
            p.setTopic(QStringLiteral("Topic %1 %2").arg(i).arg(QLatin1String(words[next() % 18])));
            p.setVersion(QStringLiteral("%1.%2").arg(next() % 10).arg(next() % 100));
            if (i % 3 == 0)
                p.setURL(QStringLiteral("http://example.org/page/%1?a=1&b=2").arg(i));
            if (i % 7 == 0)
                p.setFile(QStringLiteral("attachment %1.pdf").arg(i));
            QString body;
            while (body.size() < 900) {
                body += QLatin1String(words[next() % 18]);
                body += (next() % 9 == 0) ? QStringLiteral(" <tag> & more\n") : QStringLiteral(" ");
            }
            p.setEntry(body);
            // One post a minute.
            p.setDateFromIdentifier(QString::asprintf("2005%02d%02d%02d%02d00", 1 + (i / 40320) % 12,
                                                      1 + (i / 1440) % 28, (i / 60) % 24, i % 60));
            posts.addLorpost(std::move(p));
        }
        posts.saveDataToFile(file);
        bytes = QFileInfo(file).size();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_Load(benchmark::State& state) {
    Fixture& f = fixture();
    double plain = 0, load = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto bytes = readBoundedFile(f.file);
        benchmark::DoNotOptimize(bytes->size());
        plain += msSince(t);
        t.restart();
        LorpostCollection posts;
        posts.loadDataFromFile(f.file);
        const double ms = msSince(t);
        load += ms;
        if (posts.getCollectionSize() != kPosts)
            state.SkipWithError("the knowledge base did not read back whole");
        state.SetIterationTime(ms / 1000);
    }
    state.counters["MB"] = double(f.bytes) / 1e6;
    state.counters["plain_read_ms"] = plain / double(state.iterations());
    state.counters["x_plain_read"] = load / plain;
}
BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save(benchmark::State& state) {
    Fixture& f = fixture();
    LorpostCollection posts;
    posts.loadDataFromFile(f.file);
    const QByteArray bytes = *readBoundedFile(f.file);
    const QString target = f.dir.path() + QStringLiteral("/Lorestash/saved.xml");
    const QString plainTarget = f.dir.path() + QStringLiteral("/Lorestash/plain.xml");
    double plain = 0, save = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        platform::writeFileAtomically(plainTarget, bytes);
        plain += msSince(t);
        t.restart();
        const QString error = posts.saveDataToFile(target);
        const double ms = msSince(t);
        save += ms;
        if (!error.isEmpty())
            state.SkipWithError("the save failed");
        state.SetIterationTime(ms / 1000);
    }
    state.counters["plain_write_ms"] = plain / double(state.iterations());
    state.counters["x_plain_write"] = save / plain;
}
BENCHMARK(BM_Save)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke: the search text changes and the browse table is filled again. "fresh" types a
// new word (every post is tested); "narrowing" adds a letter to the word searched before.
void searchKeystroke(benchmark::State& state, bool narrowing) {
    Fixture& f = fixture();
    auto prefs = platform::PreferencesStore::inMemory();
    KnowledgeBase kb(*prefs);
    kb.setLoadAndSavePathOverride(f.dir.path() + QLatin1Char('/'));
    kb.reload();
    // The lower-case copies are made at the first search, the counts of the information line
    // after every change: both belong to loading, not to a keystroke.
    kb.setSearchFieldText(QStringLiteral("warm"));
    benchmark::DoNotOptimize(kb.infoText());
    QElapsedTimer readTimer;
    readTimer.start();
    benchmark::DoNotOptimize(readBoundedFile(f.file)->size());
    const double plain = msSince(readTimer);
    double total = 0;
    int i = 0;
    for (auto _ : state) {
        const QString text = narrowing
                                 ? QStringLiteral("topic 5555")
                                 : (i++ % 2 ? QStringLiteral("topic 123") : QStringLiteral("topic 9876"));
        if (narrowing) {
            state.PauseTiming();
            kb.setSearchFieldText(QStringLiteral("topic 555"));
            state.ResumeTiming();
        }
        QElapsedTimer t;
        t.start();
        kb.setSearchFieldText(text);
        benchmark::DoNotOptimize(kb.infoText());
        const double ms = msSince(t);
        total += ms;
        state.SetIterationTime(ms / 1000);
    }
    state.counters["matches"] = double(kb.matchCount());
    state.counters["x_plain_read"] = total / double(state.iterations()) / plain;
}

void BM_SearchKeystrokeFresh(benchmark::State& state) {
    searchKeystroke(state, false);
}
void BM_SearchKeystrokeNarrowing(benchmark::State& state) {
    searchKeystroke(state, true);
}
BENCHMARK(BM_SearchKeystrokeFresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchKeystrokeNarrowing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
