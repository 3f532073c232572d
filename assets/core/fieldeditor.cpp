/*
 * Keeps one asset node and the editor's standard-field controls in step, and runs the tools that
 * change a field on every asset of a document. displayAssetInEditor fills the controls from the
 * asset. assetStandardFieldChanged writes them back, adds a missing salvage value or convention
 * entry, recomputes the current value and answers which controls the method enables. The global
 * tools check a name with checkNewFieldName and, except the add tool, ask before a change that
 * cannot be undone. They then rewrite the leaf nodes under the document's root node, tell the
 * document which assets changed and mark it changed. Alerts go through the platform's alert
 * service, and today's date comes from its clock.
 */
#include "assets/core/fieldeditor.h"

#include "assets/core/pictures.h"
#include "assets/core/treewalks.h"
#include "platform/services.h"

namespace tallymere {

namespace {

// Today's date from the platform clock, used for missing dates, default field values and the
// current-value computation.
platform::CalendarDate now() {
    return platform::CalendarDate(platform::Services::clock().now());
}

// An alert with a single Close button, for messages that offer no choice.
platform::Alert closeAlert(const QString& title, const QString& message) {
    platform::Alert a;
    a.title = title;
    a.message = message;
    a.buttons = {QStringLiteral("Close")};
    return a;
}

} // namespace

// --- Standard fields ------------------------------------------------------------------------

StandardFieldEnabling enablingForMethod(const QString& method) {
    // Only "Specified % Per Yr" makes the rate editable and enables half-first; the convention
    // control follows methodUsesConvention whatever the method.
    const bool specified = method == QLatin1String("Specified % Per Yr");
    return {methodUsesConvention(method), specified, specified};
}

StandardFieldControls displayAssetInEditor(AssetDocument& doc, ZVNode& a) {
    StandardFieldControls c;
    const platform::CalendarDate today = now();
    const QString stored = methodOf(a);
    // A former method name is replaced by its current one. The asset is rewritten and the document
    // told only when the two differ, so showing an asset that already holds a current name changes
    // nothing.
    c.method = currentMethodName(stored);
    if (c.method != stored) {
        a.setObject(Value(c.method.toStdString()), key::assetDepreciationMethod);
        doc.assetChanged(a);
    }
    c.initialValue = floatOf(a, key::assetInitialValue);
    // Missing dates show as today, but today is not stored until a control changes.
    c.commencementDate = dateOf(a, key::assetCommencementDate).value_or(today);
    c.disposalDate = dateOf(a, key::assetDisposalDate).value_or(today);
    c.life = floatOf(a, key::assetDepreciationLife);
    c.disposed = boolOf(a, key::assetDisposed);
    c.halfFirst = boolOf(a, key::assetDepreciationHalfFirst);
    c.salvageValue = floatOf(a, key::assetSalvageValue);
    const Value conv = a.objectForKey(key::assetDepreciationConvention);
    // A convention stored as anything but a string leaves the control with nothing chosen.
    if (conv.type() == Value::Type::String)
        c.convention = QString::fromStdString(conv.toString());
    c.rate = floatOf(a, key::assetDepreciationRate);
    c.currentValue = floatOf(a, key::assetCurrentValue);
    return c;
}

StandardFieldEnabling assetStandardFieldChanged(AssetDocument& doc, ZVNode& a, StandardFieldControls& c) {
    a.setObject(floatValue(c.initialValue), key::assetInitialValue);
    a.setObject(dateValue(c.commencementDate), key::assetCommencementDate);
    a.setObject(dateValue(c.disposalDate), key::assetDisposalDate);
    a.setObject(floatValue(c.life), key::assetDepreciationLife);
    a.setObject(Value(c.disposed), key::assetDisposed);
    a.setObject(Value(c.method.toStdString()), key::assetDepreciationMethod);

    // The entry is checked before it is written, so the log line and markChanged happen only for
    // an asset that lacked it; only then is a negative salvage value raised to 0.
    if (a.objectForKey(key::assetSalvageValue).isNull()) {
        platform::Services::log().write(
            QStringLiteral("Asset found without core field: assetSalvageValue. Field added."));
        if (c.salvageValue <= 0)
            c.salvageValue = 0;
        doc.markChanged();
    }
    a.setObject(floatValue(c.salvageValue), key::assetSalvageValue);

    if (a.objectForKey(key::assetDepreciationConvention).isNull()) {
        platform::Services::log().write(
            QStringLiteral("Asset found without core field: assetDepreciationConvention. Field added."));
        // An empty choice becomes "None" only when the asset lacked the entry; otherwise an empty
        // choice leaves the stored convention as it is.
        if (!c.convention)
            c.convention = QStringLiteral("None");
        doc.markChanged();
    }
    if (c.convention)
        a.setObject(Value(c.convention->toStdString()), key::assetDepreciationConvention);

    const StandardFieldEnabling enabling = enablingForMethod(c.method);
    // An empty rate field stores 0 and leaves the stored half-first flag untouched.
    if (c.rate) {
        a.setObject(floatValue(*c.rate), key::assetDepreciationRate);
        a.setObject(Value(c.halfFirst), key::assetDepreciationHalfFirst);
    } else {
        a.setObject(floatValue(0), key::assetDepreciationRate);
    }

    // Under "None" the current value equals the initial value. Every other method goes through
    // currentValueThisYear with today's date, with an empty rate counted as 0 and an empty
    // convention as "None".
    if (c.method == QLatin1String("None"))
        c.currentValue = c.initialValue;
    else {
        DepreciationTerms terms;
        terms.initialValue = c.initialValue;
        terms.salvageValue = c.salvageValue;
        terms.life = c.life;
        terms.rate = c.rate.value_or(0);
        terms.method = c.method;
        terms.convention = c.convention.value_or(QStringLiteral("None"));
        terms.halfFirst = c.halfFirst;
        terms.disposed = c.disposed;
        terms.commencementDate = c.commencementDate;
        terms.disposalDate = c.disposalDate;
        c.currentValue = currentValueThisYear(terms, now());
    }
    a.setObject(floatValue(c.currentValue), key::assetCurrentValue);
    doc.assetChanged(a);
    return enabling;
}

// Wells are filled in place, so the caller's array also holds the transparent pictures afterwards.
void assetImageViewChanged(ZVNode& a, std::array<Value, 3>& wells) {
    for (Value& well : wells)
        if (!holdsImage(well))
            well = imageValue(builtinImage(QStringLiteral("Clear100")));
    a.setObject(wells[0], key::assetImage);
    a.setObject(wells[1], key::assetImageTwo);
    a.setObject(wells[2], key::assetImageThree);
}

// --- Global field tools ----------------------------------------------------------------------

std::optional<platform::Alert> checkNewFieldName(const GroupTotals& inventory, const QString& name,
                                                 const QString& exceptName) {
    const QString title = QStringLiteral("Invalid Field Name");
    // The checks run in the order blank, too long, taken, so the alert names the first rule that
    // is broken.
    if (name.isEmpty())
        return closeAlert(
            title, QStringLiteral("The field name cannot be blank. Please choose a new, and unique name."));
    if (name.size() > maxFieldNameLength)
        return closeAlert(title,
                          QStringLiteral("The field name cannot be longer than %1 characters. Please shorten "
                                         "the name.")
                              .arg(maxFieldNameLength));
    // The name being edited passes even though it exists, so an edit may keep its name. For the
    // add tool exceptName is empty, and since a blank name is already refused, every existing name
    // counts as taken.
    if (name != exceptName && inventory.fieldNameExists(name))
        return closeAlert(
            title, QStringLiteral("The field name is already in use. Please choose a new, and unique name."));
    return std::nullopt;
}

bool globalFieldAdd(AssetDocument& doc, const QString& name, const QString& mathCode) {
    if (auto alert = checkNewFieldName(doc.totals().all(), name)) {
        platform::Services::alerts().runAlert(*alert);
        return false;
    }
    // This is checked after the name, so a bad name is reported even when there are no assets.
    if (doc.totals().all().totalLeafNodes() == 0) {
        platform::Services::alerts().runAlert(
            closeAlert(QStringLiteral("No Assets"),
                       QStringLiteral("Please add an asset before attempting to assign fields.")));
        return false;
    }
    doc.assetsChanged(
        addFieldToAllLeafNodes(*doc.rootNode(), name, defaultFieldValue(mathCode, now()), mathCode));
    doc.markChanged();
    return true;
}

namespace {

// The question before a change of every field named name, which cannot be undone: true when the
// user goes ahead with button.
bool confirmAllNamed(AssetDocument& doc, const QString& name, const char* title, const char* verb,
                     const char* button) {
    platform::Alert ask;
    ask.title = QString::fromLatin1(title);
    // The count is the number of leaf nodes holding a field of that name; twelve such assets give
    // "You are about to remove 12 fields" for the delete tool.
    ask.message =
        QStringLiteral("You are about to %1 %2 fields, this action cannot be undone. If you wish to "
                       "proceed, click %3. Otherwise you may cancel.")
            .arg(QLatin1String(verb))
            .arg(doc.totals().all().totalLeafNodesWithFieldName(name))
            .arg(QLatin1String(button));
    ask.buttons = {QString::fromLatin1(button), QStringLiteral("Cancel")};
    // Button 0 is the go-ahead button, so Cancel or any other answer counts as no.
    return platform::Services::alerts().runAlert(ask) == 0;
}

// The checks of the edit tool and its question; true when the edit is to go ahead.
bool mayEditAll(AssetDocument& doc, const QString& oldName, const QString& newName) {
    // oldName is passed as the exception, so renaming a field to its own name passes the check and
    // only the question remains.
    if (auto alert = checkNewFieldName(doc.totals().all(), newName, oldName)) {
        platform::Services::alerts().runAlert(*alert);
        return false;
    }
    return confirmAllNamed(doc, oldName, "Edit All Named Fields", "modify", "Edit");
}

} // namespace

bool globalFieldEdit(AssetDocument& doc, const QString& oldName, const QString& newName, const Value& value,
                     const QString& mathCode) {
    if (!mayEditAll(doc, oldName, newName))
        return false;
    doc.assetsChanged(editFromAllLeafNodesFieldsWithName(
        *doc.rootNode(), oldName, AssetField::fieldWithData(newName, value, mathCode)));
    doc.markChanged();
    return true;
}

bool globalFieldRename(AssetDocument& doc, const QString& oldName, const QString& newName) {
    if (!mayEditAll(doc, oldName, newName))
        return false;
    std::vector<ZVNode*> changed;
    // Every field of that name on a leaf is renamed, keeping its value and code. A leaf is written
    // back and collected only when something on it was renamed, so the document is told once,
    // about just those assets.
    forEachLeaf(*doc.rootNode(), [&](ZVNode& a) {
        std::vector<AssetField::Ptr> fields = fieldsOf(a);
        bool renamed = false;
        for (auto& f : fields)
            if (f->fieldName() == oldName) {
                f = AssetField::fieldWithData(newName, f->value(), f->fieldMathCode());
                renamed = true;
            }
        if (renamed) {
            setFields(a, fields);
            changed.push_back(&a);
        }
    });
    doc.assetsChanged(changed);
    doc.markChanged();
    return true;
}

bool globalFieldDelete(AssetDocument& doc, const QString& name) {
    // A blank name returns before any question is asked.
    if (name.isEmpty())
        return false;
    if (!confirmAllNamed(doc, name, "Delete All Named Fields", "remove", "Delete"))
        return false;
    doc.assetsChanged(deleteFromAllLeafNodesFieldsWithName(*doc.rootNode(), name));
    doc.markChanged();
    return true;
}

ValueInput valueInputForCode(const QString& code) {
    if (code == QLatin1String("STRING"))
        return ValueInput::String;
    if (code == QLatin1String("CALDATE"))
        return ValueInput::Date;
    if (code == QLatin1String("BOOL"))
        return ValueInput::YesNo;
    if (code == QLatin1String("INT") || code == QLatin1String("UINT"))
        return ValueInput::Integer;
    if (code == QLatin1String("CURRENCY"))
        return ValueInput::Currency;
    // Any other code, the empty one included, gets a float input; "INT" and "UINT" share the
    // integer input.
    return ValueInput::Float;
}

} // namespace tallymere
