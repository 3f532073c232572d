/*
 * The records of an inventory and the rules for turning their values into text and back. Text
 * typed into a user-defined field goes through parseFieldText, which picks a Value type by the
 * field's math code. AssetField keeps that Value in the one slot the code selects. tableText,
 * reportText and sqlType turn the code and value back into text for tables, reports and SQL. The
 * entry readers pull typed values out of a ZVNode's keys with fallbacks, and the blank-node makers
 * fill the keys a new node starts with. The version-1 records are archived positionally, so their
 * member order is part of the file format.
 */
#include "assets/core/records.h"

#include "platform/cformat.h"
#include "platform/services.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <map>
#include <set>

namespace tallymere {

namespace {

const platform::RegisterArchivable<AssetImage> registeredImage(AssetImage::className);
const platform::RegisterArchivable<AssetField> registeredField(AssetField::className);
const platform::RegisterArchivable<Assets> registeredAssets(Assets::className);
const platform::RegisterArchivable<OldAssets> registeredOldAssets(OldAssets::className);
const platform::RegisterArchivable<AssetGroups> registeredGroups(AssetGroups::className);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

platform::Bytes toBytes(const QByteArray& a) {
    return platform::Bytes(reinterpret_cast<const std::uint8_t*>(a.constData()),
                           reinterpret_cast<const std::uint8_t*>(a.constData()) + a.size());
}

// Encodes through Qt's PNG writer into an in-memory buffer, then copies the bytes out.
platform::Bytes png(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return toBytes(out);
}

// The number at the start of a text, as the desktop's text-to-number conversion reads it:
// blanks skipped, an optional sign, digits with an optional fraction and exponent; 0 when the
// text does not start with a number.
double leadingDouble(const QString& text) {
    // Trimming first skips the leading blanks. toLatin1 turns characters outside Latin-1 into '?',
    // which ends the scan. Example: " -12.5e3kg" reads the sign, then "12.5", then "e3", and
    // returns -12500.
    const QByteArray s = text.trimmed().toLatin1();
    const char* p = s.constData();
    const char* end = p + s.size();
    const char* start = p;
    bool negative = false;
    // The sign is handled here because std::from_chars rejects a leading '+'. start moves past the
    // sign, so from_chars sees only the unsigned number.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        start = p;
    }
    const char* q = p;
    bool digits = false;
    while (q < end && *q >= '0' && *q <= '9') {
        ++q;
        digits = true;
    }
    // Digits after the point count, so ".5" reads as 0.5, but "." alone has no digits and gives 0.
    if (q < end && *q == '.') {
        ++q;
        while (q < end && *q >= '0' && *q <= '9') {
            ++q;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // The exponent is taken only when at least one digit follows it, after an optional sign.
    // Otherwise q stays before the 'e', so "3e" or "3e+" reads as 3.
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        if (e < end && *e >= '0' && *e <= '9') {
            while (e < end && *e >= '0' && *e <= '9')
                ++e;
            q = e;
        }
    }
    double v = 0;
    // Parses exactly the span checked above. For a value outside double's range, such as "1e999",
    // from_chars leaves v unchanged, so the result is 0.
    std::from_chars(start, q, v);
    return negative ? -v : v;
}

// The integer at the start of a text, clamped to 32 bits.
std::int64_t leadingInt(const QString& text) {
    // Unlike leadingDouble, only a sign and digits are read: "12.9" gives 12, and "abc" gives 0.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    std::int64_t v = 0;
    // The unicode() < 128 test admits only ASCII digits; other Unicode digits would not map to
    // their value through the subtraction of '0'.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        v = v * 10 + (t[i].unicode() - '0');
        // The running value saturates at INT_MAX + 1, so a long run of digits cannot overflow 64
        // bits. One above INT_MAX lets "-2147483648" negate to exactly INT_MIN.
        if (v > std::int64_t(INT_MAX) + 1)
            v = std::int64_t(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    // The positive side is cut back here: "2147483648" or "99999999999" gives INT_MAX, while
    // "-99999999999" gives INT_MIN.
    return std::clamp<std::int64_t>(v, INT_MIN, INT_MAX);
}

} // namespace

// --- Pictures -------------------------------------------------------------------------------

void AssetImage::encodeWithCoder(platform::KeyedArchiver& coder) const {
    coder.encodeBytes("imageData", bytes_);
}

void AssetImage::initWithCoder(platform::KeyedUnarchiver& coder) {
    bytes_ = coder.decodeBytes("imageData");
}

Value imageValue(const platform::Bytes& bytes) {
    return Value(std::static_pointer_cast<platform::Archivable>(std::make_shared<AssetImage>(bytes)));
}

Value imageValue(const QImage& image) {
    return imageValue(image.isNull() ? platform::Bytes{} : png(image));
}

// Returns a copy. It handles raw image data and AssetImage records; any other entry gives empty
// bytes.
platform::Bytes imageBytes(const Value& value) {
    if (value.type() == Value::Type::Data)
        return value.toData();
    if (auto image = value.toObjectOf<AssetImage>())
        return image->bytes();
    return {};
}

QImage imageOf(const Value& value) {
    // Kept in a local because QByteArray::fromRawData does not copy: these bytes must stay alive
    // until reader.read() returns.
    const platform::Bytes bytes = imageBytes(value);
    if (bytes.empty())
        return {};
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // No format is given, so the reader chooses one from the bytes' content.
    QImageReader reader(&buffer);
    // A damaged or hostile file must not make the program allocate a huge picture.
    reader.setAllocationLimit(256);
    return reader.read();
}

bool holdsImage(const Value& value) {
    return !imageOf(value).isNull();
}

const platform::Bytes& builtinImage(const QString& name) {
    // All three pictures are drawn and encoded once, on the first call, under C++ thread-safe
    // static initialisation. An unknown name gets the static empty bytes, so every returned
    // reference stays valid for the whole run.
    static const std::map<QString, platform::Bytes> images = [] {
        std::map<QString, platform::Bytes> m;
        QImage clear(100, 100, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        m[QStringLiteral("Clear100")] = png(clear);

        QImage box(100, 100, QImage::Format_ARGB32);
        box.fill(Qt::transparent);
        {
            QPainter p(&box);
            p.fillRect(QRect(10, 10, 80, 80), QColor(235, 235, 235));
            p.setPen(QColor(120, 120, 120));
            // A 1-pixel pen strokes a QRect of 79 by 79 over pixels 10 to 89, the same 80-pixel
            // span as the fill above. The two diagonals join the same corners.
            p.drawRect(QRect(10, 10, 79, 79));
            p.drawLine(10, 10, 89, 89);
            p.drawLine(89, 10, 10, 89);
        }
        m[QStringLiteral("defaultBlankA")] = png(box);

        QImage bar(480, 6, QImage::Format_ARGB32);
        bar.fill(QColor::fromRgbF(0.235f, 0.337f, 0.255f));
        m[QStringLiteral("reportBar")] = png(bar);
        return m;
    }();
    static const platform::Bytes none;
    auto it = images.find(name);
    return it == images.end() ? none : it->second;
}

// --- Math codes -----------------------------------------------------------------------------

const QStringList& mathCodes() {
    // The ten math codes a user-defined field can carry.
    static const QStringList codes = {QStringLiteral("STRING"),   QStringLiteral("UINT"),
                                      QStringLiteral("INT"),      QStringLiteral("BOOL"),
                                      QStringLiteral("FLOAT"),    QStringLiteral("FLOAT0"),
                                      QStringLiteral("FLOAT2"),   QStringLiteral("FLOAT5"),
                                      QStringLiteral("CURRENCY"), QStringLiteral("CALDATE")};
    return codes;
}

bool isMathCode(const QString& code) {
    // An exact, case-sensitive match, so "float" is not a math code.
    return mathCodes().contains(code);
}

QString sqlType(const QString& code) {
    static const std::map<QString, QString> types = {
        {QStringLiteral("STRING"), QStringLiteral("text")},
        {QStringLiteral("UINT"), QStringLiteral("integer")},
        {QStringLiteral("INT"), QStringLiteral("integer")},
        {QStringLiteral("BOOL"), QStringLiteral("boolean")},
        {QStringLiteral("FLOAT"), QStringLiteral("number(9,10)")},
        {QStringLiteral("FLOAT0"), QStringLiteral("number(9,0)")},
        {QStringLiteral("FLOAT2"), QStringLiteral("number(9,2)")},
        {QStringLiteral("FLOAT5"), QStringLiteral("number(9,5)")},
        {QStringLiteral("CURRENCY"), QStringLiteral("number(9,2)")},
        {QStringLiteral("CALDATE"), QStringLiteral("date")},
    };
    auto it = types.find(code);
    // Any code not in the table is typed as text.
    return it == types.end() ? QStringLiteral("text") : it->second;
}

QString plainNumber(const Value& number) {
    if (number.type() == Value::Type::Integer)
        return QString::number(number.toInteger());
    if (number.type() == Value::Type::Bool)
        return number.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Every other value type is read through toReal.
    const double d = number.toReal();
    if (!std::isfinite(d))
        return std::isnan(d) ? QStringLiteral("nan")
                             : (d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
    // Large enough for the fixed form of any finite double, whose longest form is a few hundred
    // characters.
    char buf[512];
    // Stored numbers are single precision; the shortest text that reads back as the same float.
    const float f = static_cast<float>(d);
    // A value stored with floatValue is exactly a float, so it prints in the float's shortest
    // form. For example, 0.1f widened to double prints as "0.1" rather than "0.10000000149011612".
    if (std::isfinite(f) && static_cast<double>(f) == d) {
        auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
        if (r.ec == std::errc())
            return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
    }
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec == std::errc())
        return QString::fromLatin1(buf, static_cast<int>(r.ptr - buf));
    // Reached only if both to_chars calls fail.
    return QString::number(d, 'g', 17);
}

QString formatNumber(const char* format, double value) {
    return QString::fromStdString(platform::cformat(format, value));
}

// --- User-defined fields --------------------------------------------------------------------

AssetField::AssetField(QString name, Value value, QString mathCode)
    : name_(std::move(name)), code_(std::move(mathCode)) {
    // Only the slot chosen by the code receives the value; the other two stay null. value() reads
    // back by the same choice.
    if (code_ == QLatin1String("STRING"))
        string_ = std::move(value);
    else if (code_ == QLatin1String("CALDATE"))
        date_ = std::move(value);
    else
        number_ = std::move(value);
}

AssetField::Ptr AssetField::fieldWithData(QString name, Value value, QString mathCode) {
    return std::make_shared<AssetField>(std::move(name), std::move(value), std::move(mathCode));
}

const Value& AssetField::value() const {
    if (code_ == QLatin1String("STRING"))
        return string_;
    if (code_ == QLatin1String("CALDATE"))
        return date_;
    return number_;
}

// All three slots are written, whichever one the code uses. The name and code are stored as
// strings.
void AssetField::encodeWithCoder(platform::KeyedArchiver& coder) const {
    coder.encodeObject("fieldName", Value(name_.toStdString()));
    coder.encodeObject("fieldStringValue", string_);
    coder.encodeObject("fieldNumberValue", number_);
    coder.encodeObject("fieldDateValue", date_);
    coder.encodeObject("fieldMathCode", Value(code_.toStdString()));
}

void AssetField::initWithCoder(platform::KeyedUnarchiver& coder) {
    name_ = qs(coder.decodeObject("fieldName").toString());
    const Value s = coder.decodeObject("fieldStringValue");
    // Each slot keeps its value only when it has the expected type; anything else reads back as
    // null.
    string_ = s.type() == Value::Type::String ? s : Value();
    const Value n = coder.decodeObject("fieldNumberValue");
    number_ = n.isNumber() ? n : Value();
    const Value d = coder.decodeObject("fieldDateValue");
    date_ = d.type() == Value::Type::Date ? d : Value();
    code_ = qs(coder.decodeObject("fieldMathCode").toString());
}

Value defaultFieldValue(const QString& code, const platform::CalendarDate& now) {
    if (code == QLatin1String("STRING"))
        return Value(std::string());
    if (code == QLatin1String("CALDATE"))
        return dateValue(now);
    if (code == QLatin1String("BOOL"))
        return Value(false);
    if (code == QLatin1String("UINT") || code == QLatin1String("INT"))
        return Value(0);
    // FLOAT, FLOAT0, FLOAT2, FLOAT5, CURRENCY and any unknown code start at 0.0.
    return Value(0.0);
}

Value parseFieldText(const QString& code, const QString& text, const QString& dateFormat,
                     const platform::CalendarDate& now) {
    if (code == QLatin1String("STRING"))
        return Value(text.toStdString());
    if (code == QLatin1String("BOOL")) {
        // An exact match against these five spellings: "yes" or "true" gives false.
        static const QStringList yes = {QStringLiteral("Y"), QStringLiteral("y"), QStringLiteral("Yes"),
                                        QStringLiteral("YES"), QStringLiteral("1")};
        return Value(yes.contains(text));
    }
    if (code == QLatin1String("CALDATE")) {
        auto d = platform::CalendarDate::parse(text, dateFormat, now, true);
        // Text that does not parse as a date becomes the current date.
        return dateValue(d ? *d : now);
    }
    if (code == QLatin1String("UINT")) {
        // The sign and fraction are dropped and the result is capped at 2^32 - 1. Example: "-7.9"
        // gives 7, and "5e10" gives 4294967295.
        const double v = std::trunc(std::fabs(leadingDouble(text)));
        return Value(static_cast<std::int64_t>(std::min(v, 4294967295.0)));
    }
    if (code == QLatin1String("INT"))
        return Value(leadingInt(text));
    // The remaining codes are stored at float precision, so "3.14159265" keeps only about seven
    // significant digits.
    return floatValue(static_cast<float>(leadingDouble(text)));
}

QString tableText(const AssetField& field, const QString& dateFormat, const platform::CalendarDate& now) {
    const QString& code = field.fieldMathCode();
    const Value& v = field.value();
    if (code == QLatin1String("STRING"))
        return qs(v.toString());
    if (code == QLatin1String("CALDATE"))
        return (v.type() == Value::Type::Date ? toCalendarDate(v) : now).toString(dateFormat);
    // Any other code with a null value, such as a field just added by createBlankAssetNode, shows
    // an empty cell.
    if (v.isNull())
        return {};
    if (code == QLatin1String("BOOL"))
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (code == QLatin1String("FLOAT0"))
        return formatNumber("%.0f", static_cast<float>(v.toReal()));
    // Values are narrowed to float before formatting, matching how they are stored. For example,
    // 1234.567 prints as "1234.57".
    if (code == QLatin1String("FLOAT2") || code == QLatin1String("CURRENCY"))
        return formatNumber("%.2f", static_cast<float>(v.toReal()));
    if (code == QLatin1String("FLOAT5"))
        return formatNumber("%.5f", static_cast<float>(v.toReal()));
    // FLOAT, UINT, INT and any unknown code print through plainNumber.
    return plainNumber(v);
}

std::optional<QString> reportText(const AssetField& field, const QString& dateFormat) {
    const QString& code = field.fieldMathCode();
    const Value& v = field.value();
    // Unlike tableText, a null value gives no text at all, even for a date field.
    if (v.isNull())
        return std::nullopt;
    if (code == QLatin1String("STRING"))
        return qs(v.toString());
    if (code == QLatin1String("CALDATE"))
        return toCalendarDate(v).toString(dateFormat);
    if (code == QLatin1String("BOOL"))
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    // UINT and INT are formatted through C casts to unsigned and int, so values outside 32 bits
    // wrap.
    if (code == QLatin1String("UINT"))
        return QString::fromStdString(platform::cformat("%u", static_cast<unsigned>(v.toInteger())));
    if (code == QLatin1String("INT"))
        return QString::fromStdString(platform::cformat("%d", static_cast<int>(v.toInteger())));
    if (code == QLatin1String("CURRENCY"))
        return QString::fromStdString(platform::money(static_cast<float>(v.toReal())));
    const float f = static_cast<float>(v.toReal());
    if (code == QLatin1String("FLOAT"))
        return formatNumber("%f", f);
    if (code == QLatin1String("FLOAT0"))
        return formatNumber("%.0f", f);
    if (code == QLatin1String("FLOAT2"))
        return formatNumber("%.2f", f);
    if (code == QLatin1String("FLOAT5"))
        return formatNumber("%.5f", f);
    // Reached only by a code outside the ten math codes.
    return std::nullopt;
}

// --- Reading entries ------------------------------------------------------------------------

float floatOf(const ZVNode& node, const char* k) {
    return static_cast<float>(node.objectForKey(k).toReal());
}

bool boolOf(const ZVNode& node, const char* k) {
    return node.objectForKey(k).toBool();
}

QString textOf(const ZVNode& node, const char* k) {
    return qs(node.objectForKey(k).toString());
}

std::optional<platform::CalendarDate> dateOf(const ZVNode& node, const char* k) {
    const Value v = node.objectForKey(k);
    if (v.type() != Value::Type::Date)
        return std::nullopt;
    return toCalendarDate(v);
}

QString methodOf(const ZVNode& node) {
    const Value v = node.objectForKey(key::assetDepreciationMethod);
    // A missing entry, or one that is not a string, reads as "None", the value
    // createBlankAssetNode stores.
    return v.type() == Value::Type::String ? qs(v.toString()) : QStringLiteral("None");
}

QString conventionOf(const ZVNode& node) {
    const Value v = node.objectForKey(key::assetDepreciationConvention);
    return v.type() == Value::Type::String ? qs(v.toString()) : QStringLiteral("None");
}

std::vector<AssetField::Ptr> fieldsOf(const ZVNode& node) {
    std::vector<AssetField::Ptr> out;
    const Value v = node.objectForKey(key::assetFields);
    // Items that are not AssetField records are skipped.
    for (const Value& item : v.toArray())
        if (auto f = item.toObjectOf<AssetField>())
            out.push_back(std::move(f));
    return out;
}

void setFields(ZVNode& node, const std::vector<AssetField::Ptr>& fields) {
    Value::Array list;
    list.reserve(fields.size());
    for (const auto& f : fields)
        list.emplace_back(std::static_pointer_cast<platform::Archivable>(f));
    // The list is tagged with the array class name the archive records it under.
    node.setObject(Value(std::move(list)).setClassName("NSMutableArray"), key::assetFields);
}

Value floatValue(float v) {
    // Widening keeps the float's exact value, which is what lets plainNumber print the short form.
    return Value(static_cast<double>(v));
}

Value dateValue(const platform::CalendarDate& d) {
    return Value(platform::ArchiveDate{d.secondsSince2001()});
}

platform::CalendarDate toCalendarDate(const Value& v) {
    double s = v.toDate().secondsSince2001;
    // Dates far outside any calendar the platform can show are pinned to its range.
    if (!std::isfinite(s))
        s = 0;
    // 6.0e10 seconds is about 1,900 years on either side of 2001.
    s = std::clamp(s, -6.0e10, 6.0e10);
    return platform::CalendarDate::fromSecondsSince2001(s);
}

int wholeYearsBetween(const platform::CalendarDate& from, const platform::CalendarDate& to) {
    const QDateTime a = from.toDateTime();
    const QDateTime b = to.toDateTime();
    // The year difference drops by one when the later date's month, day and time fall before the
    // earlier one's, compared as ordered tuples. Example: 2020-06-15 to 2023-06-14 gives 2.
    // Likewise, 2020-02-29 to 2021-02-28 gives 0. Negative spans are counted toward zero the same
    // way.
    int years = b.date().year() - a.date().year();
    auto rest = [](const QDateTime& d) {
        return std::make_tuple(d.date().month(), d.date().day(), d.time().msecsSinceStartOfDay());
    };
    if (years > 0 && rest(b) < rest(a))
        --years;
    else if (years < 0 && rest(b) > rest(a))
        ++years;
    return years;
}

int clampToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

NodePtr createBlankGroupNode() {
    ZVNode::Data data;
    data[key::itemName] = Value("New Group");
    return ZVNode::nodeWithData(std::move(data), false);
}

NodePtr createBlankAssetNode(const Value& image, const std::vector<FieldPair>& existingFields) {
    // The clock is read once, so the disposal and commencement dates start out equal.
    const platform::CalendarDate now(platform::Services::clock().now());
    ZVNode::Data data;
    data[key::itemName] = Value("New Asset");
    // The same image value fills all three picture slots.
    data[key::assetImage] = image;
    data[key::assetImageTwo] = image;
    data[key::assetImageThree] = image;
    data[key::assetInitialValue] = floatValue(0);
    data[key::assetCurrentValue] = floatValue(0);
    data[key::assetDisposed] = Value(false);
    data[key::assetDisposalDate] = dateValue(now);
    data[key::assetCommencementDate] = dateValue(now);
    data[key::assetDepreciationLife] = floatValue(4);
    data[key::assetDepreciationRate] = floatValue(0);
    data[key::assetDepreciationMethod] = Value("None");
    data[key::assetDepreciationHalfFirst] = Value(false);
    data[key::assetSalvageValue] = floatValue(0);
    auto node = ZVNode::nodeWithData(std::move(data), true);
    std::vector<AssetField::Ptr> fields;
    for (const FieldPair& p : existingFields)
        fields.push_back(AssetField::fieldWithData(p.fieldName, Value(), p.fieldMathCode));
    setFields(*node, fields);
    return node;
}

// --- Version-1 records ----------------------------------------------------------------------

namespace {

// The archive order of the version-1 record: encoding and decoding are positional with no keys, so
// reordering this list changes how every old file reads.
std::vector<Value Assets::*> assetMembers() {
    return {&Assets::assetID,
            &Assets::assetMake,
            &Assets::assetModel,
            &Assets::assetSerial,
            &Assets::assetSize,
            &Assets::assetColor,
            &Assets::assetWeight,
            &Assets::assetWeightType,
            &Assets::assetManufactureDate,
            &Assets::assetPurchaseDate,
            &Assets::assetPurchasePrice,
            &Assets::assetDisposalDate,
            &Assets::assetDisposalPrice,
            &Assets::assetCurrentValue,
            &Assets::assetLocation,
            &Assets::assetCustomA,
            &Assets::assetCustomB,
            &Assets::assetGroupDescription,
            &Assets::assetDescription,
            &Assets::assetNote,
            &Assets::assetQty,
            &Assets::assetSold,
            &Assets::assetImage,
            &Assets::assetGroupID,
            &Assets::assetFields,
            &Assets::itemName,
            &Assets::iconRep};
}

} // namespace

void Assets::encodeWithCoder(platform::KeyedArchiver& coder) const {
    const auto members = assetMembers();
    // Only the first valueCount() members are written and read back. valueCount() must not exceed
    // this list's 27 entries.
    for (int i = 0; i < valueCount(); ++i)
        coder.encodeObject(this->*members[static_cast<std::size_t>(i)]);
}

void Assets::initWithCoder(platform::KeyedUnarchiver& coder) {
    const auto members = assetMembers();
    for (int i = 0; i < valueCount(); ++i)
        this->*members[static_cast<std::size_t>(i)] = coder.decodeObject();
}

void AssetGroups::encodeWithCoder(platform::KeyedArchiver& coder) const {
    // Also positional: the three values are written and read back in this order.
    coder.encodeObject(groupID);
    coder.encodeObject(groupDescription);
    coder.encodeObject(parentGroupID);
}

void AssetGroups::initWithCoder(platform::KeyedUnarchiver& coder) {
    groupID = coder.decodeObject();
    groupDescription = coder.decodeObject();
    parentGroupID = coder.decodeObject();
}

} // namespace tallymere
