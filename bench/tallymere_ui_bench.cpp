// A user of a large inventory picks an asset in the outline and types a digit into its initial
// value: the editor shows the asset, the current value is recomputed, the step is recorded for
// undo, the totals follow and the four charts are rebuilt. The answer should come within a frame
// (16 ms); the time of one benchmark iteration is the time of one such step, events and painting
// included.
//
// The argument is the number of assets (in groups of 100, each with four fields of its own).
// The baseline is the same step with 100 assets, measured in the same run: the step should cost
// about as much with 10,000 assets as with 100. The steps jump from group to group, so the
// outline scrolls and is drawn anew each time. The chart on show in the chart tab is drawn too
// (into a picture, as its view paints it), so the figure holds whichever tab is in front.
#include "assets/core/assetnode.h"
#include "assets/core/pictures.h"
#include "assets/ui/applicationcontroller.h"
#include "assets/ui/mydocument.h"
#include "coreframe/ui/zvchartviews.h"
#include "platform/fakes/fakes.h"
#include "platform/preferences.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <benchmark/benchmark.h>
#include <map>

using namespace tallymere;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_tallymere_ui";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

struct Services {
    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();
    Services() { ApplicationController::instance()->setStore(store.get()); }
};

// A window holding `count` assets in groups of 100, with every method and four fields each.
struct Inventory {
    MyDocument* window = nullptr;
    Nodes assets;
    explicit Inventory(int count) {
        window = ApplicationController::instance()->newDocument();
        const platform::CalendarDate now(platform::Services::clock().now());
        const Value image = imageValue(builtinImage(QStringLiteral("Clear100")));
        const QStringList methods = depreciationMethods();
        Nodes groups;
        for (int g = 0; g * 100 < count; ++g) {
            Nodes members;
            for (int i = 0; i < 100 && g * 100 + i < count; ++i) {
                const int n = g * 100 + i;
                NodePtr a = createBlankAssetNode(image, now);
                a->setObject(Value(QStringLiteral("Item %1").arg(n).toStdString()), key::itemName);
                a->setObject(floatValue(static_cast<float>(100 + n % 900)), key::assetInitialValue);
                a->setObject(Value(n % 9 == 0), key::assetDisposed);
                a->setObject(Value(methods[n % methods.size()].toStdString()), key::assetDepreciationMethod);
                a->setObject(Value("Mid Year"), key::assetDepreciationConvention);
                a->setObject(floatValue(20), key::assetDepreciationRate);
                a->setObject(dateValue(platform::CalendarDate::fromLocal(2004 + n % 20, 1 + n % 12, 1)),
                             key::assetCommencementDate);
                setFields(*a, {AssetField::fieldWithData(QStringLiteral("Serial"),
                                                         Value(QStringLiteral("S%1").arg(n).toStdString()),
                                                         QStringLiteral("STRING")),
                               AssetField::fieldWithData(QStringLiteral("Qty"), Value(1 + n % 4),
                                                         QStringLiteral("INT")),
                               AssetField::fieldWithData(QStringLiteral("Insured"),
                                                         floatValue(static_cast<float>(n % 500)),
                                                         QStringLiteral("CURRENCY")),
                               AssetField::fieldWithData(QStringLiteral("Boxed"), Value(n % 2 == 0),
                                                         QStringLiteral("BOOL"))});
                members.push_back(a);
                assets.push_back(a);
            }
            NodePtr group = createBlankGroupNode();
            group->setObject(Value(QStringLiteral("Room %1").arg(g).toStdString()), key::itemName);
            group->insertChildren(members, 0);
            groups.push_back(group);
        }
        window->document().rootNode()->insertChildren(groups, 0);
        window->document().olds().reload();
        window->document().assetsChanged({});
        window->resize(1200, 760);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qWarning("the document window did not show");
    }
};

Inventory& inventory(int count) {
    static Services services;
    static std::map<int, std::unique_ptr<Inventory>> windows;
    auto& w = windows[count];
    if (!w)
        w = std::make_unique<Inventory>(count);
    return *w;
}

void BM_SelectAndType(benchmark::State& state) {
    application();
    Inventory& inv = inventory(static_cast<int>(state.range(0)));
    MyDocument* w = inv.window;
    auto* field = w->findChild<QLineEdit*>(QStringLiteral("assetInitialValueField"));
    // The chart on show in the chart tabs (pie chart A, as a window opens).
    ZVPieChartView* chart = w->findChild<ZVPieChartView*>(QStringLiteral("pieChartA"));
    QImage picture(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
    std::size_t next = 0;
    for (auto _ : state) {
        // Spread over the tree: each step lands in another group.
        const NodePtr asset = inv.assets[next];
        next = (next + 137) % inv.assets.size();
        w->selectNodes({asset});
        field->setFocus();
        field->end(false);
        QTest::keyClick(field, Qt::Key_5);
        QApplication::processEvents();
        {
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            chart->draw(painter, QSizeF(picture.size()));
        }
    }
    if (w->editorAsset() == nullptr || w->document().totals().all().totalLeafNodes() != inv.assets.size())
        state.SkipWithError("the window does not show the inventory");
}
BENCHMARK(BM_SelectAndType)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
