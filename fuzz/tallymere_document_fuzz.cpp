// Feeds any bytes to the inventory document reader. What reads as a document (a current one or a
// converted version-1 one) is then walked as the window and the exports walk it: totals, field
// lists, chart data, schedules and current values, the text exports and the pages, an edit or
// two, and saved again.
#include "assets/core/assetdocument.h"
#include "assets/core/exports.h"
#include "assets/core/fieldeditor.h"
#include "assets/core/preferences.h"
#include "assets/core/reports.h"
#include "assets/core/treewalks.h"
#include "platform/fakes/fakes.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::fakes::ScopedFakes fakes;
    static const std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();

    tallymere::AssetDocument doc(*store);
    QString error;
    if (!doc.loadDataRepresentation(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error))
        return 0;
    auto& olds = doc.olds();
    const ZVNode& root = *doc.rootNode();
    (void)tallymere::totalLeafNodesUnderNode(root);
    (void)tallymere::totalCurrentLeafNodesValueUnderNode(root);
    (void)tallymere::totalDisposedLeafNodesValueUnderNode(root);
    (void)tallymere::sortedFieldNames(root);
    for (const QString& code : tallymere::mathCodes())
        (void)tallymere::listOfAllFieldsWithTotalsUnderNode(tallymere::mathCodeNamed(code), root);
    // The kept totals agree with a walk of whatever tree the file held.
    if (!(doc.totals().all() == tallymere::InventoryTotals::walkedTotalsOf(root)))
        __builtin_trap();
    (void)tallymere::pieChartAWedges(doc.totals().all());
    (void)tallymere::pieChartBWedges(doc.totals().all());
    (void)tallymere::barChartAPairs(doc.totals().all());
    (void)tallymere::sqlScript(root, true);
    (void)tallymere::delimitedText(root, QStringLiteral("\r\n"), QStringLiteral(","));
    (void)tallymere::xmlPropertyList(root);
    const QString dateFormat = doc.preferences().fieldDateFormat();

    // The per-asset work is bounded: a file may hold many assets.
    int shown = 0;
    for (const auto& asset : tallymere::everyLeafNodeUnder(root)) {
        if (++shown > 20)
            break;
        (void)tallymere::nodeToHTML(*asset, dateFormat);
        doc.dsds().setCurrentNode(asset);
        tallymere::StandardFieldControls controls = tallymere::displayAssetInEditor(doc, *asset);
        tallymere::assetStandardFieldChanged(doc, *asset, controls);
        auto& table = doc.etds();
        table.setCurrentNode(asset);
        for (int row = 0; row < table.rowCount(); ++row)
            (void)table.data(table.index(row, 1));
    }
    olds.setSelectedNodes(olds.rootNode()->numberOfChildren()
                              ? tallymere::Nodes{olds.rootNode()->firstChild()}
                              : tallymere::Nodes{});
    olds.sortSelectedGroup();
    doc.addGroup();
    doc.deleteSelection();
    if (!(doc.totals().all() == tallymere::InventoryTotals::walkedTotalsOf(root)))
        __builtin_trap();
    (void)doc.dataRepresentation();
    return 0;
}
