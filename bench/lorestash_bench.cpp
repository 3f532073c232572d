// What a Lorestash user waits for on a large knowledge base (up to 100000 posts, about 200 MB of
// UTF-16), at three sizes: the load at start, the table after one keystroke in the search field,
// and the save after every confirmed change. The load is given as a multiple of reading and
// decoding the same file (x_read_decode, goal: within 2), the save as a multiple of writing the
// same bytes; a keystroke in milliseconds on one thread (goal: under 16, one frame) and as a
// share of a frame (x_frame); the same for the browse window's search field with the table drawn.
#include "knowledge/core/knowledgebase.h"
#include "knowledge/core/xmlfile.h"
#include "knowledge/ui/browsewindow.h"
#include "knowledge/ui/lorpostcontroller.h"

#include "bench/runbenchmarks.h"
#include "platform/atomicfile.h"
#include "platform/preferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace lorestash;

namespace {

// A generated knowledge base on disk, made once per size for all benchmarks.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    qint64 bytes = 0;
    int posts = 0;

    explicit Fixture(int count) : posts(count) {
        QDir().mkpath(dir.path() + QStringLiteral("/Lorestash"));
        file = dir.path() + QStringLiteral("/Lorestash/Lorestash.xml");
        static const char* const words[] = {"install", "kernel",  "module", "option", "network", "printer",
                                            "backup",  "restore", "script", "server", "client",  "config",
                                            "update",  "version", "driver", "window", "folder",  "archive"};
        LorpostCollection posts;
        quint32 seed = 12345;
        const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < count; ++i) {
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

Fixture& fixture(int posts) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    auto& f = made[posts];
    if (!f)
        f = std::make_unique<Fixture>(posts);
    return *f;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int posts : {25000, 50000, 100000})
        b->Arg(posts);
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_Load(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    double plain = 0, load = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            // The baseline: the file read and decoded into text, nothing more.
            const auto bytes = readBoundedFile(f.file);
            const QString text = decodeFileText(*bytes);
            benchmark::DoNotOptimize(text.size());
        }
        plain += msSince(t);
        t.restart();
        LorpostCollection posts;
        posts.loadDataFromFile(f.file);
        const double ms = msSince(t);
        load += ms;
        if (posts.getCollectionSize() != f.posts)
            state.SkipWithError("the knowledge base did not read back whole");
        state.SetIterationTime(ms / 1000);
    }
    state.counters["MB"] = double(f.bytes) / 1e6;
    state.counters["read_decode_ms"] = plain / double(state.iterations());
    state.counters["x_read_decode"] = load / plain;
}
BENCHMARK(BM_Load)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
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
BENCHMARK(BM_Save)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The knowledge base as the program holds it, loaded once per size.
struct Loaded {
    std::unique_ptr<platform::PreferencesStore> prefs = platform::PreferencesStore::inMemory();
    std::unique_ptr<KnowledgeBase> kb;
};
KnowledgeBase& loaded(int posts) {
    static std::map<int, Loaded> made;
    Loaded& l = made[posts];
    if (!l.kb) {
        l.kb = std::make_unique<KnowledgeBase>(*l.prefs);
        l.kb->setLoadAndSavePathOverride(fixture(posts).dir.path() + QLatin1Char('/'));
        l.kb->reload();
        benchmark::DoNotOptimize(l.kb->infoText()); // the counts belong to loading
    }
    return *l.kb;
}

// One keystroke: the search text changes and the browse table is filled again.
//   fresh:     a new text that every post is tested for (as when a word is pasted)
//   narrowing: one more letter after the text searched before
//   typing:    "kernel module" typed letter by letter from an empty field, per keystroke
enum class Keystroke { Fresh, Narrowing, Typing };

void searchKeystroke(benchmark::State& state, Keystroke kind) {
    KnowledgeBase& kb = loaded(int(state.range(0)));
    const QString typed = QStringLiteral("kernel module");
    double total = 0;
    qint64 keystrokes = 0;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        if (kind == Keystroke::Typing) {
            kb.setSearchFieldText(QString());
            for (qsizetype n = 1; n <= typed.size(); ++n) {
                t.start();
                kb.setSearchFieldText(typed.left(n));
                benchmark::DoNotOptimize(kb.infoText());
                total += msSince(t);
                ++keystrokes;
            }
            state.SetIterationTime(total / double(keystrokes) / 1000);
            continue;
        }
        if (kind == Keystroke::Narrowing) {
            state.PauseTiming();
            kb.setSearchFieldText(QStringLiteral("topic 555"));
            state.ResumeTiming();
        }
        const QString text = kind == Keystroke::Narrowing
                                 ? QStringLiteral("topic 5555")
                                 : (i++ % 2 ? QStringLiteral("topic 123") : QStringLiteral("topic 9876"));
        t.start();
        kb.setSearchFieldText(text);
        benchmark::DoNotOptimize(kb.infoText());
        const double ms = msSince(t);
        total += ms;
        ++keystrokes;
        state.SetIterationTime(ms / 1000);
    }
    const double perKeystroke = total / double(keystrokes);
    state.counters["matches"] = double(kb.matchCount());
    state.counters["keystroke_ms"] = perKeystroke;
    state.counters["x_frame"] = perKeystroke / 16.0;
}

void BM_SearchKeystrokeFresh(benchmark::State& state) {
    searchKeystroke(state, Keystroke::Fresh);
}
void BM_SearchKeystrokeNarrowing(benchmark::State& state) {
    searchKeystroke(state, Keystroke::Narrowing);
}
void BM_SearchTyping(benchmark::State& state) {
    searchKeystroke(state, Keystroke::Typing);
}
BENCHMARK(BM_SearchKeystrokeFresh)
    ->Apply(sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_SearchKeystrokeNarrowing)
    ->Apply(sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_SearchTyping)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke in the browse window's search field, as the user waits for it: the field's text
// changes, the table is filled again and drawn. "kernel module" is typed letter by letter.
void BM_BrowseTableKeystroke(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    auto prefs = platform::PreferencesStore::inMemory();
    LorpostController controller(*prefs, f.dir.path());
    controller.start();
    auto* field = controller.browseWindow()->findChild<QLineEdit*>(QStringLiteral("SearchField"));
    auto* table = controller.browseWindow()->findChild<QTableView*>(QStringLiteral("browsTableView"));
    QCoreApplication::processEvents();
    const QString typed = QStringLiteral("kernel module");
    double total = 0;
    qint64 keystrokes = 0;
    for (auto _ : state) {
        field->clear();
        QCoreApplication::processEvents();
        double round = 0;
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            QElapsedTimer t;
            t.start();
            field->setText(typed.left(n));
            table->viewport()->repaint();
            round += msSince(t);
            ++keystrokes;
        }
        total += round;
        state.SetIterationTime(round / double(typed.size()) / 1000);
    }
    state.counters["matches"] = double(controller.knowledgeBase().matchCount());
    state.counters["keystroke_ms"] = total / double(keystrokes);
    state.counters["x_frame"] = total / double(keystrokes) / 16.0;
}
BENCHMARK(BM_BrowseTableKeystroke)
    ->Apply(sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The browse window is drawn off screen: what is measured is the program's work, not the
    // display's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
