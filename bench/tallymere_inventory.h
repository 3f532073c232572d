// A large inventory for the benchmarks: groups of assets, every asset carrying five
// user-defined fields (Serial, Qty, Cost, Bought, Insured) and values that vary from asset to
// asset, as a real inventory's do.
#pragma once

#include "assets/core/assetdocument.h"
#include "assets/core/preferences.h"
#include "platform/fakes/fakes.h"

#include <QTemporaryDir>
#include <memory>

namespace tallymere::bench {

// Shared state for every benchmark that builds these inventories: the fakes stay installed, and
// the in-memory store and temporary folder stay alive, for as long as this one instance lives.
struct Setup {
    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();
    QTemporaryDir dir;
};

// A function-local static, built on the first call and kept until the program exits, so every
// caller gets the same store and the same folder.
inline Setup& setup() {
    static Setup s;
    return s;
}

// groups groups of perGroup assets; every asset carries Serial, Qty, Cost, Bought and Insured.
inline std::unique_ptr<AssetDocument> makeInventory(int groups, int perGroup) {
    setup();
    auto doc = std::make_unique<AssetDocument>(*setup().store);
    // One image value, fetched once and handed to every asset made below.
    const Value image = doc->imageForNewAsset();
    const std::vector<FieldPair> pairs = {{QStringLiteral("Serial"), QStringLiteral("STRING")},
                                          {QStringLiteral("Qty"), QStringLiteral("INT")},
                                          {QStringLiteral("Cost"), QStringLiteral("CURRENCY")},
                                          {QStringLiteral("Bought"), QStringLiteral("CALDATE")},
                                          {QStringLiteral("Insured"), QStringLiteral("BOOL")}};
    const QStringList methods = depreciationMethods();
    Nodes top;
    for (int g = 0; g < groups; ++g) {
        Nodes assets;
        for (int i = 0; i < perGroup; ++i) {
            // n numbers the assets across all groups, so names, serials and values differ from
            // asset to asset: with perGroup 100, asset 5 of group 3 gets n = 305.
            const int n = g * perGroup + i;
            auto a = createBlankAssetNode(image, platform::CalendarDate::fromLocal(2024, 1, 15));
            a->setObject(Value(QStringLiteral("Asset %1").arg(n).toStdString()), key::itemName);
            // Values cycle with n modulo different numbers; for n = 305 the initial value is 100 +
            // 305 = 405 and the current value is 50 + 305 = 355.
            a->setObject(floatValue(100.0f + static_cast<float>(n % 977)), key::assetInitialValue);
            a->setObject(floatValue(50.0f + static_cast<float>(n % 331)), key::assetCurrentValue);
            // Every seventh asset, where n divides by 7, is marked disposed.
            a->setObject(Value(n % 7 == 0), key::assetDisposed);
            // The depreciation methods are taken in turn, which needs at least one method, since n
            // % 0 is undefined.
            a->setObject(Value(methods[n % methods.size()].toStdString()), key::assetDepreciationMethod);
            // Years run 2000 to 2023, months 1 to 12 and days 1 to 28, so every date exists in
            // every month.
            a->setObject(dateValue(platform::CalendarDate::fromLocal(2000 + n % 24, 1 + n % 12, 1 + n % 28)),
                         key::assetCommencementDate);
            // The fields keep the order of pairs, each with its pair's math code.
            setFields(
                *a,
                {AssetField::fieldWithData(pairs[0].fieldName,
                                           Value(QStringLiteral("SN-%1").arg(n).toStdString()),
                                           pairs[0].fieldMathCode),
                 AssetField::fieldWithData(pairs[1].fieldName, Value(n % 5), pairs[1].fieldMathCode),
                 AssetField::fieldWithData(pairs[2].fieldName, floatValue(static_cast<float>(n % 1000) / 4),
                                           pairs[2].fieldMathCode),
                 AssetField::fieldWithData(pairs[3].fieldName,
                                           dateValue(platform::CalendarDate::fromLocal(2010, 1 + n % 12, 1)),
                                           pairs[3].fieldMathCode),
                 AssetField::fieldWithData(pairs[4].fieldName, Value(n % 2 == 0), pairs[4].fieldMathCode)});
            assets.push_back(a);
        }
        auto group = createBlankGroupNode();
        group->setObject(Value(QStringLiteral("Group %1").arg(g).toStdString()), key::itemName);
        // The assets are gathered first and inserted into the group in one call at position 0.
        group->insertChildren(assets, 0);
        top.push_back(group);
    }
    // The groups likewise go into the root in one call.
    doc->rootNode()->insertChildren(top, 0);
    // Runs once, after the whole tree is in place.
    doc->olds().reload();
    return doc;
}

} // namespace tallymere::bench
