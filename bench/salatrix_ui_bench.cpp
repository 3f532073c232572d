// Typing in the atlas search field of Salatrix's preferences over the full atlas (some 135,000
// cities): each keystroke reruns the query, refills the list and repaints it. A keystroke should
// be answered within a frame (16 ms); s_per_key is the time of one.
//
// BM_TypeInSearchField types "Londo", "Ne", "Ka" and "Sa" and erases them again, as the window
// gets them (keys to the field, events processed, the list painted); BM_QueryOnly runs the same
// prefixes through the atlas query alone, the floor under the window's figure.
#include "platform/preferences.h"
#include "platform/services.h"
#include "prayer/app/citymodels.h"
#include "prayer/app/monitor.h"
#include "prayer/app/monthtable.h"
#include "prayer/ui/prefswindow.h"
#include "prayer/ui/salatrixapp.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace salatrix;

namespace {

const char* const kWords[] = {"Londo", "Ne", "Ka", "Sa"};

int keystrokesPerRound() {
    int n = 0;
    for (const char* w : kWords)
        n += 2 * static_cast<int>(std::strlen(w));
    return n;
}

class Quiet : public platform::Notifier {
public:
    void notify(const QString&, const QString&) override {}
};

class Silent : public SoundPlayer {
public:
    bool start(const QString&, int) override { return true; }
    bool isPlaying() const override { return false; }
    void stop() override {}
};

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();
    Quiet quiet;
    Silent silent;
    PrefsWindow* window = nullptr;
    Setup() {
        SalatrixApp* app = SalatrixApp::instance();
        app->setStore(store.get());
        app->setAtlasLocation({dir.path() + "/support", QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR)});
        app->setDesktopIntegration(false);
        app->setSoundPlayer(&silent);
        app->setNotifier(&quiet);
        app->Prefs_ReadGeneralPrefs();
        app->prefs().firstRun = false;
        window = app->PrefsWindow_Open();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the preferences window did not show");
    }
};

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_salatrix_ui";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void BM_TypeInSearchField(benchmark::State& state) {
    application();
    static Setup setup;
    auto* field = setup.window->findChild<QLineEdit*>("searchField");
    auto* list = setup.window->findChild<QTreeView*>("atlasList");
    field->setFocus();
    const auto key = [&](auto k) {
        QTest::keyClick(field, k);
        QApplication::processEvents();
        list->viewport()->repaint();
    };
    for (auto _ : state) {
        for (const char* word : kWords) {
            for (const char* c = word; *c; ++c)
                key(*c);
            for (std::size_t i = 0; i < std::strlen(word); ++i)
                key(Qt::Key_Backspace);
        }
    }
    if (setup.window->atlasModel()->rowCount() < 100000)
        state.SkipWithError("the full atlas is not there");
    state.counters["s_per_key"] = benchmark::Counter(
        keystrokesPerRound(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeInSearchField)->Unit(benchmark::kMillisecond);

void BM_QueryOnly(benchmark::State& state) {
    QTemporaryDir dir;
    AtlasEngine engine({dir.path(), QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR)}, false);
    engine.Atlas_InitEngine();
    for (auto _ : state) {
        for (const char* word : kWords) {
            const std::string w(word);
            for (std::size_t n = 1; n <= w.size(); ++n)
                engine.DB_Query(w.substr(0, n));
            for (std::size_t n = w.size(); n-- > 0;)
                engine.DB_Query(w.substr(0, n));
        }
        benchmark::DoNotOptimize(engine.queryCount());
    }
    state.counters["s_per_key"] = benchmark::Counter(
        keystrokesPerRound(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueryOnly)->Unit(benchmark::kMillisecond);

} // namespace
