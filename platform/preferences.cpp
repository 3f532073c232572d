/*
 * Keeps a program's preferences, either in a QSettings file written through its own line format or
 * in a map in memory, with factory values registered beside them. Writing goes through clean(),
 * which admits only property-list kinds, and a value equal to its factory value is erased instead
 * of stored. Reading goes through typed(), which reads stored text as the kind of the factory
 * value and falls back to the factory value when it cannot. On disk, scalars are escaped text, and
 * containers and data are JSON after "@json:". Any other leading "@" makes a line read as absent.
 */
#include "platform/preferences.h"

#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace platform {

namespace {

// Deeper nesting than this in a stored value is taken as damage, not as preferences.
constexpr int kMaxDepth = 32;

// The settings file's own codec. Qt's ini format decodes "@Variant(...)" values with
// QDataStream, which trusts the lengths written in them: one damaged or hand-made line can make
// it allocate many gigabytes before anything here could look at it. This format reads and
// writes the same "key=value" lines a person can edit; scalars are plain text, and containers
// and data are JSON behind "@json:". Anything else that starts with "@" (a foreign Qt value)
// reads as absent, so its key answers the factory value.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
const QLatin1String kJsonMark("@json:");

// Escapes backslash, newline and carriage return, so every value stays on its one line. For
// example, a, newline, b is written as a, backslash, n, b.
QString escapeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A backslash followed by n or r gives that control character. Followed by any other character it
// gives that character alone, so "\\\\" gives one backslash and "\\t" gives "t". A backslash at
// the very end is kept as it is.
QString unescapeText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r') : next;
    }
    return out;
}

// Nesting deeper than kMaxDepth becomes JSON null. Bytes become a one-member object {"@data":
// base64}, and non-finite reals become null, because JSON has no form for them. Other kinds are
// written as their text.
QJsonValue toJson(const QVariant& v, int depth = 0) {
    if (depth > kMaxDepth)
        return QJsonValue();
    switch (v.metaType().id()) {
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), toJson(it.value(), depth + 1));
        return o;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray a;
        for (const QVariant& e : v.toList())
            a.append(toJson(e, depth + 1));
        return a;
    }
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("@data"), QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = v.toDouble();
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue();
    }
    default:
        return v.toString();
    }
}

// Only an object whose one member is a string named "@data" reads back as bytes. Any other object
// becomes a map, and arrays become lists.
QVariant fromJson(const QJsonValue& v) {
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.size() == 1 && o.contains(QLatin1String("@data")) && o.value(QLatin1String("@data")).isString())
            return QByteArray::fromBase64(o.value(QLatin1String("@data")).toString().toLatin1());
        QVariantMap m;
        for (auto it = o.begin(); it != o.end(); ++it)
            m.insert(it.key(), fromJson(it.value()));
        return m;
    }
    if (v.isArray()) {
        QVariantList l;
        for (const QJsonValue& e : v.toArray())
            l << fromJson(e);
        return l;
    }
    return v.toVariant();
}

// The value is wrapped in a one-element JSON array, because a QJsonDocument holds an array or an
// object. A list [1, "a"] is written as @json:[[1,"a"]].
QString encodeValue(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
        return kJsonMark +
               QString::fromUtf8(QJsonDocument(QJsonArray{toJson(v)}).toJson(QJsonDocument::Compact));
    default: {
        const QString text = v.toString();
        // A string of the user's that starts with "@" gets one more, so it never reads as a value.
        return escapeText(text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text);
    }
    }
}

// nullopt means readConf leaves the key out, so the key reads as absent. A JSON part counts only
// if it parses to an array of exactly one element.
std::optional<QVariant> decodeValue(QStringView text) {
    if (text.startsWith(QLatin1String("@@")))
        return unescapeText(text.mid(1));
    if (text.startsWith(kJsonMark)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.mid(kJsonMark.size()).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
            return std::nullopt;
        return fromJson(doc.array().first());
    }
    if (text.startsWith(QLatin1Char('@')))
        return std::nullopt;
    return unescapeText(text);
}

// Reads one byte past the limit, so a file of exactly 16777216 bytes passes and a longer one is
// refused whole. Lines are trimmed, and lines starting with ";" or "#" are skipped. Keys in a
// [General] section have no prefix, while keys in other sections become "section/key". A line with
// no "=", or with "=" first, is skipped, and a later line with the same key replaces an earlier
// one.
bool readConf(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return false;
    const QString text = QString::fromUtf8(bytes);
    QString section;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).toString();
            if (section == QLatin1String("General"))
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        if (auto value = decodeValue(line.mid(eq + 1).trimmed()))
            map.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, *value);
    }
    return true;
}

// Every key goes under [General] with its slashes kept, so "a/b=…" reads back as key "a/b". Keys
// with "=" or a newline are skipped because their lines would not read back. A short write answers
// false.
bool writeConf(QIODevice& device, const QSettings::SettingsMap& map) {
    QByteArray out("[General]\n");
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.key().contains(QLatin1Char('=')) || it.key().contains(QLatin1Char('\n')))
            continue;
        out += it.key().toUtf8() + '=' + encodeValue(it.value()).toUtf8() + '\n';
    }
    return device.write(out) == out.size();
}

// Registered once on the first call, so every store uses the same Format.
QSettings::Format confFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readConf, writeConf);
    return format;
}

bool isIntegral(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant& v) {
    const int id = v.metaType().id();
    return id == QMetaType::Float || id == QMetaType::Double;
}

bool isNumber(const QVariant& v) {
    return isIntegral(v) || isFloating(v);
}

bool isList(const QVariant& v) {
    const int id = v.metaType().id();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList;
}

bool isMap(const QVariant& v) {
    const int id = v.metaType().id();
    return id == QMetaType::QVariantMap || id == QMetaType::QVariantHash;
}

bool is(const QVariant& v, QMetaType::Type t) {
    return v.metaType().id() == t;
}

// The shortest text that reads back as the same float.
QString floatText(float f) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// For example, 5 becomes an Int and 3000000000 becomes a LongLong.
QVariant integer(qint64 v) {
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return {int(v)};
    return {v};
}

// Eighteen digits always fit a qint64. A longer run of digits falls through to parseNumber and
// becomes a float.
std::optional<qint64> parseInteger(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

// The C locale makes "0.5" read the same whatever the user's locale is. Infinities and NaN are
// refused.
std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    const double d = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Trimmed and case-insensitive, so " Yes " reads as true. Any other word answers nullopt.
std::optional<bool> parseBool(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// A number read from the store's text: integers stay integers, others are single precision.
std::optional<QVariant> numberFromText(const QString& text) {
    if (auto i = parseInteger(text))
        return integer(*i);
    if (auto d = parseNumber(text)) {
        if (std::fabs(*d) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        return QVariant(float(*d));
    }
    return std::nullopt;
}

// Only the kinds a property list holds pass: strings, numbers, booleans, data, dates, arrays
// and dictionaries of them. Anything else a hand-edited file decodes to is refused.
std::optional<QVariant> clean(const QVariant& v, int depth = 0) {
    if (depth > kMaxDepth)
        return std::nullopt;
    switch (v.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
        return v;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return v;
    }
    case QMetaType::QDateTime:
        if (!v.toDateTime().isValid())
            return std::nullopt;
        return v;
    case QMetaType::QStringList: {
        QVariantList out;
        for (const QString& s : v.toStringList())
            out.append(s);
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        const QVariantList in = v.toList();
        out.reserve(in.size());
        for (const QVariant& e : in) {
            auto c = clean(e, depth + 1);
            if (!c)
                return std::nullopt;
            out.append(*c);
        }
        return out;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap out;
        const QVariantMap in = v.toMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            auto c = clean(it.value(), depth + 1);
            if (!c)
                return std::nullopt;
            out.insert(it.key(), *c);
        }
        return out;
    }
    default:
        if (isIntegral(v)) {
            bool ok = false;
            const qlonglong i = v.toLongLong(&ok);
            if (!ok || (v.metaType().id() == QMetaType::ULongLong && v.toULongLong() > quint64(LLONG_MAX)))
                return std::nullopt;
            return integer(i);
        }
        return std::nullopt;
    }
}

// Equality as the store sees it: numbers by value in single precision (0.5 as float, double
// or text is one value), integers exactly, containers element by element.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (isNumber(a) && isNumber(b)) {
        if (isIntegral(a) && isIntegral(b))
            return a.toLongLong() == b.toLongLong();
        return float(a.toDouble()) == float(b.toDouble());
    }
    if (isList(a) && isList(b)) {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!sameValue(la[i], lb[i]))
                return false;
        }
        return true;
    }
    if (isMap(a) && isMap(b)) {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        if (ma.size() != mb.size())
            return false;
        for (auto it = ma.begin(); it != ma.end(); ++it) {
            auto jt = mb.find(it.key());
            if (jt == mb.end() || !sameValue(it.value(), jt.value()))
                return false;
        }
        return true;
    }
    if (a.metaType() != b.metaType())
        return false;
    return a == b;
}

// A stored value as the factory value's kind. The file keeps scalars as text, so the factory
// value says what the text means; without one the text is read as a boolean ("true", "false"),
// an integer, a number or else a string. A value of the wrong kind gives nothing.
std::optional<QVariant> typed(const QVariant& raw, const QVariant& factory) {
    const bool text = is(raw, QMetaType::QString);
    if (!factory.isValid()) {
        if (!text)
            return clean(raw);
        const QString s = raw.toString();
        if (s == QLatin1String("true"))
            return QVariant(true);
        if (s == QLatin1String("false"))
            return QVariant(false);
        if (auto n = numberFromText(s))
            return n;
        return raw;
    }
    if (is(factory, QMetaType::Bool)) {
        if (is(raw, QMetaType::Bool))
            return raw;
        if (text) {
            if (auto b = parseBool(raw.toString()))
                return QVariant(*b);
            return std::nullopt;
        }
        if (isNumber(raw))
            return QVariant(raw.toDouble() != 0);
        return std::nullopt;
    }
    if (isNumber(factory)) {
        if (isNumber(raw))
            return clean(raw);
        if (text)
            return numberFromText(raw.toString());
        return std::nullopt;
    }
    if (is(factory, QMetaType::QString))
        return text ? std::optional<QVariant>(raw) : std::nullopt;
    if (is(factory, QMetaType::QByteArray))
        return is(raw, QMetaType::QByteArray) ? std::optional<QVariant>(raw) : std::nullopt;
    if (isList(factory))
        return isList(raw) ? clean(raw) : std::nullopt;
    if (isMap(factory))
        return isMap(raw) ? clean(raw) : std::nullopt;
    if (raw.metaType() == factory.metaType())
        return clean(raw);
    return std::nullopt;
}

// Takes numbers and numeric text. Text goes through parseNumber, so "abc" answers nullopt.
std::optional<float> asFloat(const QVariant& v) {
    if (isNumber(v))
        return float(v.toDouble());
    if (is(v, QMetaType::QString)) {
        if (auto d = parseNumber(v.toString()))
            return float(*d);
    }
    return std::nullopt;
}

// Truncates toward zero, so 2.9 gives 2 and "-2.9" gives -2. A value outside int's range answers
// nullopt.
std::optional<int> asInt(const QVariant& v) {
    std::optional<double> d;
    if (isNumber(v))
        d = v.toDouble();
    else if (is(v, QMetaType::QString))
        d = parseNumber(v.toString());
    if (!d || std::isnan(*d))
        return std::nullopt;
    const double t = std::trunc(*d);
    if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(t);
}

// A number is true when nonzero. Text goes through parseBool.
std::optional<bool> asBool(const QVariant& v) {
    if (is(v, QMetaType::Bool))
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0;
    if (is(v, QMetaType::QString))
        return parseBool(v.toString());
    return std::nullopt;
}

} // namespace

// A null settings selects the in-memory map. factory is used in both cases.
struct PreferencesStore::Impl {
    std::unique_ptr<QSettings> settings; // null for a store in memory
    QString path;
    QVariantMap memory;
    QVariantMap factory;

    // An empty key always reads as absent. The memory store answers the stored variant as it is.
    QVariant raw(const QString& key) const {
        if (key.isEmpty())
            return {};
        if (!settings)
            return memory.value(key);
        QVariant v = settings->value(key);
        // Arrays are written wrapped in a one-element list (see write()); unwrap them.
        if (is(v, QMetaType::QVariantList)) {
            const QVariantList l = v.toList();
            if (l.size() == 1 && is(l.front(), QMetaType::QVariantList))
                return l.front();
        }
        return v;
    }

    // Booleans become "true" or "false", floats their shortest text and integers their decimal
    // text. Strings, data, maps and dates go to QSettings as they are, and writeConf encodes them.
    void write(const QString& key, const QVariant& v) {
        if (!settings) {
            memory.insert(key, v);
            return;
        }
        // Scalars go to the file as plain text a person can read and edit. QSettings writes a
        // list as comma-separated text that loses its elements' kinds (and an empty list as
        // nothing at all), so an array travels inside a one-element list, which it writes with
        // the types kept, as it does dictionaries.
        switch (v.metaType().id()) {
        case QMetaType::Bool:
            settings->setValue(key, QString::fromLatin1(v.toBool() ? "true" : "false"));
            break;
        case QMetaType::Float:
            settings->setValue(key, floatText(v.toFloat()));
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            settings->setValue(key, QString::number(v.toLongLong()));
            break;
        case QMetaType::QVariantList:
            settings->setValue(key, QVariantList{v});
            break;
        default:
            settings->setValue(key, v);
            break;
        }
    }

    void erase(const QString& key) {
        if (settings)
            settings->remove(key);
        else
            memory.remove(key);
    }

    bool has(const QString& key) const { return settings ? settings->contains(key) : memory.contains(key); }
};

PreferencesStore::PreferencesStore() : d(std::make_unique<Impl>()) {}

// The file is program/program.conf in the generic config folder. With fallbacks off, only this one
// file is read.
PreferencesStore::PreferencesStore(const QString& program) : PreferencesStore() {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + program;
    d->path = folder + QLatin1Char('/') + program + QStringLiteral(".conf");
    d->settings = std::make_unique<QSettings>(d->path, confFormat());
    d->settings->setFallbacksEnabled(false);
}

// Uses the private constructor, which leaves settings null, so the store lives in memory.
std::unique_ptr<PreferencesStore> PreferencesStore::inMemory() {
    return std::unique_ptr<PreferencesStore>(new PreferencesStore());
}

PreferencesStore::~PreferencesStore() {
    // QSettings writes pending changes when it goes; writing them here first makes the folder
    // with owner-only permissions, as QSettings alone would not.
    if (d->settings)
        sync();
}

// A factory value that fails clean() is dropped. Registering a key again replaces its factory
// value.
void PreferencesStore::registerDefaults(const QVariantMap& factory) {
    for (auto it = factory.begin(); it != factory.end(); ++it) {
        if (auto c = clean(it.value()))
            d->factory.insert(it.key(), *c);
    }
}

QVariant PreferencesStore::factoryValue(const QString& key) const {
    return d->factory.value(key);
}

// When there is no stored value, or the stored value does not read as the factory value's kind,
// this answers the factory value, which is invalid if none is registered.
QVariant PreferencesStore::value(const QString& key) const {
    QVariant factory = d->factory.value(key);
    const QVariant raw = d->raw(key);
    if (!raw.isValid())
        return factory;
    if (auto t = typed(raw, factory))
        return *t;
    return factory;
}

bool PreferencesStore::contains(const QString& key) const {
    return d->has(key);
}

// The factory value is tried when the stored value is not numeric, and 0 when neither is.
float PreferencesStore::floatValue(const QString& key) const {
    if (auto f = asFloat(value(key)))
        return *f;
    return asFloat(factoryValue(key)).value_or(0.0f);
}

int PreferencesStore::intValue(const QString& key) const {
    if (auto i = asInt(value(key)))
        return *i;
    return asInt(factoryValue(key)).value_or(0);
}

bool PreferencesStore::boolValue(const QString& key) const {
    if (auto b = asBool(value(key)))
        return *b;
    return asBool(factoryValue(key)).value_or(false);
}

// A stored value that is not text, such as a map, falls back to the factory string, or else to an
// empty string.
QString PreferencesStore::stringValue(const QString& key) const {
    // The text as stored: reading it through value() could turn "0.10" into a number.
    const QVariant raw = d->raw(key);
    if (is(raw, QMetaType::QString))
        return raw.toString();
    const QVariant factory = factoryValue(key);
    return is(factory, QMetaType::QString) ? factory.toString() : QString();
}

QByteArray PreferencesStore::dataValue(const QString& key) const {
    const QVariant v = value(key);
    if (is(v, QMetaType::QByteArray))
        return v.toByteArray();
    const QVariant factory = factoryValue(key);
    return is(factory, QMetaType::QByteArray) ? factory.toByteArray() : QByteArray();
}

QVariantList PreferencesStore::arrayValue(const QString& key) const {
    const QVariant v = value(key);
    if (isList(v))
        return v.toList();
    const QVariant factory = factoryValue(key);
    return isList(factory) ? factory.toList() : QVariantList();
}

QVariantMap PreferencesStore::dictionaryValue(const QString& key) const {
    const QVariant v = value(key);
    if (isMap(v))
        return v.toMap();
    const QVariant factory = factoryValue(key);
    return isMap(factory) ? factory.toMap() : QVariantMap();
}

void PreferencesStore::setFloat(const QString& key, float value) {
    setValue(key, QVariant(value));
}
void PreferencesStore::setInt(const QString& key, int value) {
    setValue(key, QVariant(value));
}
void PreferencesStore::setBool(const QString& key, bool value) {
    setValue(key, QVariant(value));
}
void PreferencesStore::setString(const QString& key, const QString& value) {
    setValue(key, QVariant(value));
}
void PreferencesStore::setData(const QString& key, const QByteArray& value) {
    setValue(key, QVariant(value));
}
void PreferencesStore::setArray(const QString& key, const QVariantList& value) {
    setValue(key, QVariant(value));
}
void PreferencesStore::setDictionary(const QString& key, const QVariantMap& value) {
    setValue(key, QVariant(value));
}

// An empty key is ignored. A value that fails clean() removes the key. Doubles are narrowed to
// float before they are compared with the factory value. For example, with factory 0.5, setting
// the double 0.5 gives float 0.5, which sameValue matches, so the key is erased and the file keeps
// nothing for it.
void PreferencesStore::setValue(const QString& key, const QVariant& value) {
    if (key.isEmpty())
        return;
    std::optional<QVariant> v = clean(value);
    if (!v) {
        remove(key);
        return;
    }
    // Numbers are single precision here.
    if (is(*v, QMetaType::Double))
        v = QVariant(float(v->toDouble()));
    const QVariant factory = d->factory.value(key);
    if (factory.isValid()) {
        const auto asRead = typed(*v, factory);
        if (asRead && sameValue(*asRead, factory)) {
            d->erase(key);
            return;
        }
    }
    d->write(key, *v);
}

void PreferencesStore::remove(const QString& key) {
    if (!key.isEmpty())
        d->erase(key);
}

// Lists only the stored keys. Keys that have only a factory value are not included.
QStringList PreferencesStore::storedKeys() const {
    return d->settings ? d->settings->allKeys() : QStringList(d->memory.keys());
}

// Factory values stay registered, so every key then reads as its factory value.
void PreferencesStore::removeAll() {
    if (d->settings)
        d->settings->clear();
    else
        d->memory.clear();
}

QString PreferencesStore::filePath() const {
    return d->path;
}

// A memory store always succeeds. The folder and the file are checked before the sync, because
// status() keeps only the first error QSettings met. A folder that makePrivateFolder cannot make,
// or a file or folder that cannot be written, makes this answer false and set error.
bool PreferencesStore::sync(QString* error) {
    if (!d->settings)
        return true;
    const QFileInfo file(d->path);
    const QString folder = file.absolutePath();
    bool writable = makePrivateFolder(folder) && QFileInfo(folder).isDir();
    if (writable && file.exists())
        writable = file.isFile() && file.isWritable();
    else if (writable)
        writable = QFileInfo(folder).isWritable();
    d->settings->sync();
    // A file that could not be parsed on reading (FormatError) is rewritten whole by sync, so
    // only a failed write counts here; QSettings keeps the first error it met, so the file's
    // state is checked as well.
    if (!writable || d->settings->status() == QSettings::AccessError) {
        if (error)
            *error = QStringLiteral("The preferences file \"%1\" could not be written.").arg(d->path);
        return false;
    }
    return true;
}

} // namespace platform
