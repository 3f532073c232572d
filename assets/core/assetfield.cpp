/*
 * Defines the ten math codes that type a user-defined field, and how a field's value is defaulted,
 * parsed from text, shown in the field table and in reports, and archived. Each AssetField points
 * to a shared, immutable Names (name, code and parsed MathCode) taken from a per-thread KnownNames
 * cache, so fields with the same name and code share one object. Setters swap that pointer rather
 * than edit the shared names. The value sits in one of three slots (string, date or number) chosen
 * by the math code, and value() reads the slot the current code selects.
 */
#include "assets/core/assetfield.h"

#include "platform/cformat.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>

namespace tallymere {

namespace {

// Registers AssetField under its class name so archives can recreate it.
const platform::RegisterArchivable<AssetField> registeredField(AssetField::className);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Field names and math codes repeat in every asset of a document: the fields with the same two
// share one Names. The last few pairs met are kept, so the fields of a file of many names are
// still right, only no longer shared.
class KnownNames {
public:
    using Names = AssetField::Names;
    // Texts read from a document.
    std::shared_ptr<const Names> find(std::string_view name, std::string_view code) {
        // Entries made from a document are matched on the raw UTF-8 bytes, so a hit skips
        // converting both texts to QString.
        for (const Known& k : known_)
            if (k.read && k.name == name && k.code == code)
                return k.names;
        std::string name8(name), code8(code);
        const QString n = qs(name8), c = qs(code8);
        return add(true, std::move(name8), std::move(code8), n, c);
    }
    // Texts given as they are (a null text stays null).
    std::shared_ptr<const Names> find(const QString& name, const QString& code) {
        // QString's == treats a null text as equal to an empty one. The extra isNull test keeps
        // them apart, so a null name never shares the Names of an empty one.
        auto same = [](const QString& a, const QString& b) { return a.isNull() == b.isNull() && a == b; };
        for (const Known& k : known_)
            if (same(k.names->name, name) && same(k.names->code, code))
                return k.names;
        return add(false, {}, {}, name, code);
    }
    static KnownNames& shared() {
        // thread_local gives each thread its own cache with no locking. The Names it hands out are
        // const, so fields may share them freely.
        thread_local KnownNames known;
        return known;
    }

private:
    struct Known {
        bool read; // made from a document's texts, which name and code hold
        std::string name;
        std::string code;
        std::shared_ptr<const Names> names;
    };
    std::shared_ptr<const Names> add(bool read, std::string name8, std::string code8, QString name,
                                     QString code) {
        const MathCode mathCode = mathCodeNamed(code);
        auto names = std::make_shared<const Names>(Names{std::move(name), std::move(code), mathCode});
        // At 64 entries the oldest is dropped, whether or not it was used lately. Fields keep
        // their Names through the shared pointer, so dropping an entry only stops later fields
        // from sharing it.
        if (known_.size() >= 64)
            known_.erase(known_.begin());
        known_.push_back({read, std::move(name8), std::move(code8), names});
        return names;
    }
    std::vector<Known> known_;
};

// The integer at the start of a text, clamped to 32 bits.
std::int64_t leadingInt(const QString& text) {
    // Only ASCII digits count, and no digits gives 0. The running value is capped at INT_MAX+1
    // each step, so it never overflows. "-2147483649" caps to 2147483648 and negates to INT_MIN,
    // while " 99999999999x" clamps to INT_MAX.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    std::int64_t v = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        v = v * 10 + (t[i].unicode() - '0');
        if (v > std::int64_t(INT_MAX) + 1)
            v = std::int64_t(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    return std::clamp<std::int64_t>(v, INT_MIN, INT_MAX);
}

} // namespace

// --- Math codes -----------------------------------------------------------------------------

const QStringList& mathCodes() {
    // The order matters: a MathCode is its index in this list (see mathCodeNamed), so entries must
    // not be reordered.
    static const QStringList codes = {QStringLiteral("STRING"),   QStringLiteral("UINT"),
                                      QStringLiteral("INT"),      QStringLiteral("BOOL"),
                                      QStringLiteral("FLOAT"),    QStringLiteral("FLOAT0"),
                                      QStringLiteral("FLOAT2"),   QStringLiteral("FLOAT5"),
                                      QStringLiteral("CURRENCY"), QStringLiteral("CALDATE")};
    return codes;
}

MathCode mathCodeNamed(const QString& code) {
    const qsizetype i = mathCodes().indexOf(code);
    // The match is exact and case-sensitive: "float" is Unknown.
    return i < 0 ? MathCode::Unknown : static_cast<MathCode>(i);
}

QString mathCodeName(MathCode code) {
    const auto i = static_cast<qsizetype>(code);
    // An index past the list gives a null QString.
    return i < mathCodes().size() ? mathCodes()[i] : QString();
}

bool isMathCode(const QString& code) {
    return mathCodeNamed(code) != MathCode::Unknown;
}

// String, Bool and CalDate fields are never summed.
bool isSummedCode(MathCode code) {
    switch (code) {
    case MathCode::UInt:
    case MathCode::Int:
    case MathCode::Float:
    case MathCode::Float0:
    case MathCode::Float2:
    case MathCode::Float5:
    case MathCode::Currency:
        return true;
    default:
        return false;
    }
}

// Any code that is not recognised, and STRING, map to text.
QString sqlType(const QString& code) {
    switch (mathCodeNamed(code)) {
    case MathCode::UInt:
    case MathCode::Int:
        return QStringLiteral("integer");
    case MathCode::Bool:
        return QStringLiteral("boolean");
    case MathCode::Float:
        return QStringLiteral("number(9,10)");
    case MathCode::Float0:
        return QStringLiteral("number(9,0)");
    case MathCode::Float2:
    case MathCode::Currency:
        return QStringLiteral("number(9,2)");
    case MathCode::Float5:
        return QStringLiteral("number(9,5)");
    case MathCode::CalDate:
        return QStringLiteral("date");
    default:
        return QStringLiteral("text");
    }
}

// --- User-defined fields --------------------------------------------------------------------

AssetField::AssetField() {
    // Default-built fields all share one empty Names.
    static const auto none = std::make_shared<const Names>();
    names_ = none;
}

AssetField::AssetField(QString name, Value value, QString mathCode)
    : names_(KnownNames::shared().find(name, mathCode)) {
    // The value goes to the slot the code selects. Unknown codes go to the number slot, like the
    // numeric codes.
    if (names_->mathCode == MathCode::String)
        string_ = std::move(value);
    else if (names_->mathCode == MathCode::CalDate)
        date_ = std::move(value);
    else
        number_ = std::move(value);
}

AssetField::Ptr AssetField::fieldWithData(QString name, Value value, QString mathCode) {
    return std::make_shared<AssetField>(std::move(name), std::move(value), std::move(mathCode));
}

void AssetField::setFieldName(QString n) {
    names_ = KnownNames::shared().find(n, names_->code);
}

void AssetField::setFieldMathCode(QString c) {
    names_ = KnownNames::shared().find(names_->name, c);
}

const Value& AssetField::value() const {
    if (mathCode() == MathCode::String)
        return string_;
    if (mathCode() == MathCode::CalDate)
        return date_;
    return number_;
}

void AssetField::encodeWithCoder(platform::KeyedArchiver& coder) const {
    // All three slots are written whatever the code is, so a value left in an unused slot also
    // survives a save.
    coder.encodeObject("fieldName", Value(fieldName().toStdString()));
    coder.encodeObject("fieldStringValue", string_);
    coder.encodeObject("fieldNumberValue", number_);
    coder.encodeObject("fieldDateValue", date_);
    coder.encodeObject("fieldMathCode", Value(fieldMathCode().toStdString()));
}

void AssetField::initWithCoder(platform::KeyedUnarchiver& coder) {
    const Value name = coder.decodeObject("fieldName");
    const Value s = coder.decodeObject("fieldStringValue");
    // Each slot takes only its own type; anything else read from the file becomes null.
    string_ = s.type() == Value::Type::String ? s : Value();
    const Value n = coder.decodeObject("fieldNumberValue");
    number_ = n.isNumber() ? n : Value();
    const Value d = coder.decodeObject("fieldDateValue");
    date_ = d.type() == Value::Type::Date ? d : Value();
    const Value code = coder.decodeObject("fieldMathCode");
    // Uses the byte-based lookup, so the many fields of a file that repeat a name and code share
    // one Names without a QString conversion each time.
    names_ = KnownNames::shared().find(std::string_view(name.toString()), std::string_view(code.toString()));
}

Value defaultFieldValue(const QString& code, const platform::CalendarDate& now) {
    switch (mathCodeNamed(code)) {
    case MathCode::String:
        return Value(std::string());
    case MathCode::CalDate:
        return dateValue(now);
    case MathCode::Bool:
        return Value(false);
    case MathCode::UInt:
    case MathCode::Int:
        return Value(0);
    default:
        // Every floating-point code, and any unknown code, defaults to 0.0.
        return Value(0.0);
    }
}

Value parseFieldText(const QString& code, const QString& text, const QString& dateFormat,
                     const platform::CalendarDate& now) {
    switch (mathCodeNamed(code)) {
    case MathCode::String:
        return Value(text.toStdString());
    case MathCode::Bool: {
        // Only these five exact texts mean true. "yes" and "true" both parse as false.
        static const QStringList yes = {QStringLiteral("Y"), QStringLiteral("y"), QStringLiteral("Yes"),
                                        QStringLiteral("YES"), QStringLiteral("1")};
        return Value(yes.contains(text));
    }
    case MathCode::CalDate: {
        // A text that does not parse as a date falls back to now.
        auto d = platform::CalendarDate::parse(text, dateFormat, now, true);
        return dateValue(d ? *d : now);
    }
    case MathCode::UInt: {
        // The sign is dropped, the fraction cut off and the result capped at 4294967295. For
        // example, "-12.7" gives 12.
        const double v = std::trunc(std::fabs(platform::leadingNumber(text)));
        return Value(static_cast<std::int64_t>(std::min(v, 4294967295.0)));
    }
    case MathCode::Int:
        return Value(leadingInt(text));
    default:
        // Every floating-point code and any unknown code is stored at float precision.
        return floatValue(static_cast<float>(platform::leadingNumber(text)));
    }
}

QString tableText(const AssetField& field, const QString& dateFormat, const platform::CalendarDate& now) {
    const Value& v = field.value();
    // String and date fields are handled before the null test. A date slot that does not hold a
    // date shows today.
    switch (field.mathCode()) {
    case MathCode::String:
        return qs(v.toString());
    case MathCode::CalDate:
        return (v.type() == Value::Type::Date ? toCalendarDate(v) : now).toString(dateFormat);
    default:
        break;
    }
    // A null numeric or Bool value shows as an empty cell.
    if (v.isNull())
        return {};
    switch (field.mathCode()) {
    case MathCode::Bool:
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case MathCode::Float0:
        return formatNumber("%.0f", static_cast<float>(v.toReal()));
    case MathCode::Float2:
    case MathCode::Currency:
        return formatNumber("%.2f", static_cast<float>(v.toReal()));
    case MathCode::Float5:
        return formatNumber("%.5f", static_cast<float>(v.toReal()));
    default:
        return plainNumber(v);
    }
}

std::optional<QString> reportText(const AssetField& field, const QString& dateFormat, const QTimeZone* zone) {
    const Value& v = field.value();
    // A field with no value gives no text, and so does an unknown code (see the last case).
    if (v.isNull())
        return std::nullopt;
    const float f = static_cast<float>(v.toReal());
    switch (field.mathCode()) {
    case MathCode::String:
        return qs(v.toString());
    case MathCode::CalDate:
        // Without a zone the date is formatted by the other overload of toString.
        return zone ? toCalendarDate(v).toString(dateFormat, *zone) : toCalendarDate(v).toString(dateFormat);
    case MathCode::Bool:
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case MathCode::UInt:
        return platform::format("%u", static_cast<unsigned>(v.toInteger()));
    case MathCode::Int:
        return platform::format("%d", static_cast<int>(v.toInteger()));
    case MathCode::Currency:
        return platform::money(f);
    case MathCode::Float:
        return formatNumber("%f", f);
    case MathCode::Float0:
        return formatNumber("%.0f", f);
    case MathCode::Float2:
        return formatNumber("%.2f", f);
    case MathCode::Float5:
        return formatNumber("%.5f", f);
    default:
        return std::nullopt;
    }
}

} // namespace tallymere
