// User-defined fields: AssetField (a name, a math code and one value) and the ten math codes
// that type the fields and decide how their values are read from typed text, shown in the field
// table and the reports, and exported.
#pragma once

#include "assets/core/values.h"

#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <optional>

namespace tallymere {

// --- Math codes -----------------------------------------------------------------------------

// The ten value types, in the order every choice list offers them, and Unknown for a code a file
// holds that is none of them.
enum class MathCode { String, UInt, Int, Bool, Float, Float0, Float2, Float5, Currency, CalDate, Unknown };

const QStringList& mathCodes();
MathCode mathCodeNamed(const QString& code);
QString mathCodeName(MathCode code); // empty for Unknown
bool isMathCode(const QString& code);
// The codes whose values are numbers that add up ("UINT", "INT" and the float codes).
bool isSummedCode(MathCode code);
// The SQL column type of a code ("text", "integer", "number(9,2)" ...); "text" for an unknown one.
QString sqlType(const QString& code);

// --- User-defined fields --------------------------------------------------------------------

// A name, a math code and one value in the slot the code chooses (text for "STRING", a date for
// "CALDATE", a number for every other code). Treated as an immutable value: an edit builds a
// new field.
class AssetField final : public platform::Archivable {
public:
    static constexpr const char* className = "AssetField";
    using Ptr = std::shared_ptr<AssetField>;

    AssetField();
    // initWithData:value:mathCode: puts the value into the slot the code chooses.
    AssetField(QString name, Value value, QString mathCode);
    static Ptr fieldWithData(QString name, Value value, QString mathCode);

    const QString& fieldName() const { return names_->name; }
    void setFieldName(QString n);
    const Value& fieldStringValue() const { return string_; }
    void setFieldStringValue(Value v) { string_ = std::move(v); }
    const Value& fieldNumberValue() const { return number_; }
    void setFieldNumberValue(Value v) { number_ = std::move(v); }
    const Value& fieldDateValue() const { return date_; }
    void setFieldDateValue(Value v) { date_ = std::move(v); }
    const QString& fieldMathCode() const { return names_->code; }
    void setFieldMathCode(QString c);
    MathCode mathCode() const { return names_->mathCode; }

    // The value of the slot the math code chooses (null when empty).
    const Value& value() const;

    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

    // The name and the math code, shared by the fields that have the same two: the assets of an
    // inventory carry the same few fields hundreds of thousands of times.
    struct Names {
        QString name;
        QString code;
        MathCode mathCode = MathCode::Unknown;
    };

private:
    std::shared_ptr<const Names> names_;
    Value string_;
    Value number_;
    Value date_;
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
// or an unknown code. Dates are shown in the local zone, or in the zone given (one zone object
// for many dates).
std::optional<QString> reportText(const AssetField& field, const QString& dateFormat,
                                  const QTimeZone* zone = nullptr);

} // namespace tallymere
