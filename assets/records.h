// What the nodes of an inventory carry. A document is one tree of ZVNode: an invisible root,
// groups (leaf flag false, only "itemName") and assets (leaf flag true, the standard entries
// below plus a list of user-defined fields). This header holds the entry names, the
// user-defined field (AssetField) with its ten math codes and their rules, the pictures, the
// records of version-1 documents, and the readers that give a missing entry its neutral value.
#pragma once

#include "coreframe/zvnode.h"
#include "platform/calendardate.h"
#include "platform/plist/keyedarchive.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tallymere {

using Value = platform::ArchiveValue;
using NodePtr = ZVNode::Ptr;
using Nodes = ZVNode::Children;

// Entry names of an asset's data.
namespace key {
inline constexpr const char* itemName = "itemName";
inline constexpr const char* assetImage = "assetImage";
inline constexpr const char* assetImageTwo = "assetImageTwo";
inline constexpr const char* assetImageThree = "assetImageThree";
inline constexpr const char* assetFields = "assetFields";
inline constexpr const char* assetInitialValue = "assetInitialValue";
inline constexpr const char* assetCurrentValue = "assetCurrentValue";
inline constexpr const char* assetDisposed = "assetDisposed";
inline constexpr const char* assetDisposalDate = "assetDisposalDate";
inline constexpr const char* assetCommencementDate = "assetCommencementDate";
inline constexpr const char* assetDepreciationLife = "assetDepreciationLife";
inline constexpr const char* assetDepreciationRate = "assetDepreciationRate";
inline constexpr const char* assetDepreciationMethod = "assetDepreciationMethod";
inline constexpr const char* assetDepreciationConvention = "assetDepreciationConvention";
inline constexpr const char* assetDepreciationHalfFirst = "assetDepreciationHalfFirst";
inline constexpr const char* assetSalvageValue = "assetSalvageValue";
} // namespace key

// --- Pictures -------------------------------------------------------------------------------

// A picture held in an asset or as the document's default: the encoded image file's bytes as the
// picture wells delivered them (PNG, TIFF, JPEG ...). A record, so that one picture shared by
// many assets (the default blank image) is stored once in the archive.
class AssetImage : public platform::Archivable {
public:
    static constexpr const char* className = "AssetImage";
    AssetImage() = default;
    explicit AssetImage(platform::Bytes bytes) : bytes_(std::move(bytes)) {}

    const platform::Bytes& bytes() const { return bytes_; }
    void setBytes(platform::Bytes b) { bytes_ = std::move(b); }

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    platform::Bytes bytes_;
};

Value imageValue(const platform::Bytes& bytes);
Value imageValue(const QImage& image); // encoded as PNG
// The bytes of a picture entry: a picture record or raw image data (version-1 conversions).
platform::Bytes imageBytes(const Value& value);
// The decoded picture of an entry; a null image when the entry holds none.
QImage imageOf(const Value& value);
bool holdsImage(const Value& value);

// The program's own pictures, encoded as PNG: "Clear100" (transparent, 100 by 100),
// "defaultBlankA" (an empty box), "reportBar" (the band under a report's title).
const platform::Bytes& builtinImage(const QString& name);

// --- Math codes -----------------------------------------------------------------------------

// The ten value types, in the order every choice list offers them.
const QStringList& mathCodes();
bool isMathCode(const QString& code);
// The SQL column type of a code ("text", "integer", "number(9,2)" ...); "text" for an unknown one.
QString sqlType(const QString& code);

// The plain decimal text of a number: whole numbers without decimals, others in the shortest
// form that reads back to the same single-precision value (1000, 12.5, 0.1).
QString plainNumber(const Value& number);
// A number in a printf-style format, reading the value as the code's kind.
QString formatNumber(const char* format, double value);

// --- User-defined fields --------------------------------------------------------------------

// A user-defined field: a name, a math code and one value in the slot the code chooses
// (text for "STRING", a date for "CALDATE", a number for every other code). Treated as an
// immutable value: an edit builds a new field.
class AssetField : public platform::Archivable {
public:
    static constexpr const char* className = "AssetField";
    using Ptr = std::shared_ptr<AssetField>;

    AssetField() = default;
    // initWithData:value:mathCode: puts the value into the slot the code chooses.
    AssetField(QString name, Value value, QString mathCode);
    static Ptr fieldWithData(QString name, Value value, QString mathCode);

    const QString& fieldName() const { return name_; }
    void setFieldName(QString n) { name_ = std::move(n); }
    const Value& fieldStringValue() const { return string_; }
    void setFieldStringValue(Value v) { string_ = std::move(v); }
    const Value& fieldNumberValue() const { return number_; }
    void setFieldNumberValue(Value v) { number_ = std::move(v); }
    const Value& fieldDateValue() const { return date_; }
    void setFieldDateValue(Value v) { date_ = std::move(v); }
    const QString& fieldMathCode() const { return code_; }
    void setFieldMathCode(QString c) { code_ = std::move(c); }

    // The value of the slot the math code chooses (null when empty).
    const Value& value() const;

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString name_;
    Value string_;
    Value number_;
    Value date_;
    QString code_;
};

// The value of a newly added field of the code: empty text, now, false, 0 or 0.0.
Value defaultFieldValue(const QString& code, const platform::CalendarDate& now);
// Typed text read by math code: "UINT" the absolute value truncated, "INT" the leading
// integer, "BOOL" true only for "Y", "y", "Yes", "YES" and "1", the float codes in single
// precision, "CALDATE" in the date format with natural language (now when unreadable).
Value parseFieldText(const QString& code, const QString& text, const QString& dateFormat,
                     const platform::CalendarDate& now);
// The field table's text of a value ("%.2f" for "CURRENCY", "Yes"/"No" ...); a missing date
// shows now.
QString tableText(const AssetField& field, const QString& dateFormat, const platform::CalendarDate& now);
// The reports' and pages' text of a value ("%u", "%f", money ...); nullopt for an absent value
// or an unknown code.
std::optional<QString> reportText(const AssetField& field, const QString& dateFormat);

// --- Reading entries ------------------------------------------------------------------------

float floatOf(const ZVNode& node, const char* key);  // missing: 0
bool boolOf(const ZVNode& node, const char* key);    // missing: false
QString textOf(const ZVNode& node, const char* key); // missing: empty
std::optional<platform::CalendarDate> dateOf(const ZVNode& node, const char* key);
QString methodOf(const ZVNode& node);     // missing: "None"
QString conventionOf(const ZVNode& node); // missing: "None"
std::vector<AssetField::Ptr> fieldsOf(const ZVNode& node);
// Calls f with each user-defined field of an asset, in order, without building a list.
template <class F>
void forEachField(const ZVNode& node, F&& f) {
    const Value list = node.objectForKey("assetFields");
    for (const Value& item : list.toArray())
        if (auto* field = dynamic_cast<const AssetField*>(item.toObject().get()))
            f(*field);
}
void setFields(ZVNode& node, const std::vector<AssetField::Ptr>& fields);

Value floatValue(float v);
Value dateValue(const platform::CalendarDate& d);
platform::CalendarDate toCalendarDate(const Value& v);
// Whole calendar years from one date to another (negative when to is earlier).
int wholeYearsBetween(const platform::CalendarDate& from, const platform::CalendarDate& to);
// Converts a float to int without undefined behaviour: NaN gives 0, the ends clamp.
int clampToInt(double v);

// A new group named "New Group".
NodePtr createBlankGroupNode();
// A new asset with the standard entries of a new asset, the picture in its three entries and
// one empty field per (name, math code) pair given.
struct FieldPair {
    QString fieldName;
    QString fieldMathCode;
    bool operator==(const FieldPair&) const = default;
};
NodePtr createBlankAssetNode(const Value& image, const std::vector<FieldPair>& existingFields = {});

// --- Version-1 records ----------------------------------------------------------------------

// An asset of a version-1 document. Read only to be converted. Coded without keys, in the
// order of its members; OldAssets is the same record with the first 23 values only.
class Assets : public platform::Archivable {
public:
    static constexpr const char* className = "Assets";
    Value assetID, assetMake, assetModel, assetSerial, assetSize, assetColor, assetWeight, assetWeightType,
        assetManufactureDate, assetPurchaseDate, assetPurchasePrice, assetDisposalDate, assetDisposalPrice,
        assetCurrentValue, assetLocation, assetCustomA, assetCustomB, assetGroupDescription, assetDescription,
        assetNote, assetQty, assetSold, assetImage, assetGroupID, assetFields{Value::Array{}}, itemName,
        iconRep;

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    virtual int valueCount() const { return 27; }
};

class OldAssets : public Assets {
public:
    static constexpr const char* className = "OldAssets";
    std::string archiveClassName() const override { return className; }

protected:
    int valueCount() const override { return 23; }
};

class AssetGroups : public platform::Archivable {
public:
    static constexpr const char* className = "AssetGroups";
    Value groupID, groupDescription, parentGroupID;

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;
};

} // namespace tallymere
