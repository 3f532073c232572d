// The editor of one asset, without its widgets: the standard fields with the current value recomputed at
// every change (and the repair of assets that lack the two newest entries), the enabling rules of the
// controls, and the three tools that add, edit and delete a field on every asset at once with their checks.
#pragma once

#include "assets/core/assetdocument.h"

#include <array>
#include <optional>

namespace tallymere {

// The values of the standard-field controls.
struct StandardFieldControls {
    float initialValue = 0;
    platform::CalendarDate commencementDate;
    platform::CalendarDate disposalDate;
    float life = 0;
    bool disposed = false;
    QString method = QStringLiteral("None");
    bool halfFirst = false;
    float salvageValue = 0;
    std::optional<QString> convention; // nothing chosen
    std::optional<float> rate;         // the rate field empty
    float currentValue = 0;
};

// Which controls the chosen method enables.
struct StandardFieldEnabling {
    bool conventionEnabled = false;
    bool rateEditable = false; // black text when editable, grey otherwise
    bool halfFirstEnabled = false;
    bool operator==(const StandardFieldEnabling&) const = default;
};
StandardFieldEnabling enablingForMethod(const QString& method);

// What the editor shows for an asset (displayAssetInEditor): the controls filled from its
// entries, after a former method name in the asset has been replaced.
StandardFieldControls displayAssetInEditor(AssetDocument& doc, ZVNode& asset);

// A standard control changed: the controls are stored into the asset, a missing salvage value or
// convention entry is added (logged, and the document marked changed), the current value is
// recomputed into controls.currentValue and stored. Answers the enabling of the controls.
StandardFieldEnabling assetStandardFieldChanged(AssetDocument& doc, ZVNode& asset,
                                                StandardFieldControls& controls);

// A picture well changed: every empty well first receives the transparent picture "Clear100",
// then the three wells are stored as the asset's pictures.
void assetImageViewChanged(ZVNode& asset, std::array<Value, 3>& wells);

// --- Global field tools ----------------------------------------------------------------------

inline constexpr int maxFieldNameLength = 30;

// The check of a new field name against the fields of an inventory: the alert to show, or
// nothing. exceptName is the name being edited, which the edit tool may keep.
std::optional<platform::Alert> checkNewFieldName(const GroupTotals& inventory, const QString& name,
                                                 const QString& exceptName = {});

// Each shows its alerts and questions through the platform's alert service and answers whether
// the document changed.
bool globalFieldAdd(AssetDocument& doc, const QString& name, const QString& mathCode);
bool globalFieldEdit(AssetDocument& doc, const QString& oldName, const QString& newName, const Value& value,
                     const QString& mathCode);
bool globalFieldDelete(AssetDocument& doc, const QString& name);
// Renames every field of a name, each keeping its own math code and value: the edit tool when
// it is not to change the code and the value. Checks the new name and asks as globalFieldEdit.
bool globalFieldRename(AssetDocument& doc, const QString& oldName, const QString& newName);

// The input control of the edit tool that a math code enables.
enum class ValueInput { String, Date, YesNo, Integer, Currency, Float };
ValueInput valueInputForCode(const QString& code);

} // namespace tallymere
