#include "knowledge/core/lorpost.h"

#include "knowledge/core/xmlfile.h"

#include <QDate>
#include <cstring>
#include <pugixml.hpp>

namespace lorestash {

PostFields Lorpost::fields() const {
    return {text_[Category], text_[Topic], text_[Version], text_[Url], text_[File], text_[Entry]};
}

void Lorpost::setFields(const PostFields& f) {
    setCategory(f.category);
    setTopic(f.topic);
    setVersion(f.version);
    setURL(f.url);
    setFile(f.file);
    setEntry(f.entry);
}

void Lorpost::setDate(platform::CalendarDate date) {
    date.setCalendarFormat(kIdentifierFormat);
    id_ = date.toString(kIdentifierFormat);
    date_ = date;
}

bool Lorpost::setDateFromIdentifier(const QString& identifier) {
    if (!isValidIdentifier(identifier))
        return false;
    id_ = identifier;
    date_.reset();
    return true;
}

namespace {

int digits(QStringView s, qsizetype from, qsizetype count) {
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i)
        v = v * 10 + (s[i].unicode() - u'0');
    return v;
}

} // namespace

std::optional<platform::CalendarDate> Lorpost::getDateWithFormat(const QString& format) const {
    if (id_.isEmpty())
        return std::nullopt;
    if (!date_) {
        // Dates read from the file are made when first needed: loading a large knowledge base
        // then costs no time-zone conversions.
        date_ = platform::CalendarDate::fromLocal(digits(id_, 0, 4), digits(id_, 4, 2), digits(id_, 6, 2),
                                                  digits(id_, 8, 2), digits(id_, 10, 2), digits(id_, 12, 2),
                                                  0, kIdentifierFormat);
    }
    platform::CalendarDate d = *date_;
    d.setCalendarFormat(format);
    return d;
}

bool isValidIdentifier(QStringView s) {
    if (s.size() != 14)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    const int year = digits(s, 0, 4), month = digits(s, 4, 2), day = digits(s, 6, 2);
    const int hour = digits(s, 8, 2), minute = digits(s, 10, 2), second = digits(s, 12, 2);
    return year >= 1 && QDate::isValid(year, month, day) && hour < 24 && minute < 60 && second < 60;
}

namespace {

// True for a UTF-16 unit that XML 1.0 takes as it stands in element content: not a control
// character but tab and line feed, not U+FFFE or U+FFFF, not half of a pair that is missing
// its other half.
inline bool plainXmlUnit(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x20 && c < 0xD800)
        return true;
    if (c == u'\t' || c == u'\n')
        return true;
    if (c < 0x20)
        return false;
    if (QChar::isHighSurrogate(c))
        return i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
    if (QChar::isLowSurrogate(c))
        return i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

void appendNormalized(QString& out, QStringView text) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* entity = c == u'&' ? "&amp;" : c == u'<' ? "&lt;" : c == u'>' ? "&gt;" : nullptr;
        if (!entity && plainXmlUnit(text, i))
            continue;
        out += text.mid(start, i - start);
        start = i + 1;
        if (entity) {
            out += QLatin1String(entity);
        } else if (c == u'\r') {
            // A carriage return is XML, but every other reader turns it into a line feed.
            out += QLatin1String("&#13;");
        } else {
            // XML 1.0 has no way at all to hold the other control characters, not even as a
            // character reference, which its readers refuse. An instruction to this reader
            // keeps the file well-formed: other readers pass over it, this one puts the
            // character back.
            out += QLatin1String("<?char ");
            out += QString::number(c, 16).toUpper();
            out += QLatin1String("?>");
        }
    }
    out += text.mid(start);
}

QString normalizeString(const QString& text) {
    QString out;
    out.reserve(text.size());
    appendNormalized(out, text);
    return out;
}

void Lorpost::appendXMLString(QString& out) const {
    out += QLatin1String("\t<KQPost>\n");
    if (!id_.isEmpty()) {
        out += QLatin1String("\t\t<id>");
        out += id_;
        out += QLatin1String("</id>\n");
    }
    static const char* const names[FieldCount] = {"category", "topic", "version", "url", "file", "entry"};
    for (int f = 0; f < FieldCount; ++f) {
        out += QLatin1String("\t\t<");
        out += QLatin1String(names[f]);
        out += QLatin1Char('>');
        appendNormalized(out, text_[f]);
        out += QLatin1String("</");
        out += QLatin1String(names[f]);
        out += QLatin1String(">\n");
    }
    out += QLatin1String("\t</KQPost>\n");
}

QString Lorpost::getXMLString() const {
    QString out;
    appendXMLString(out);
    return out;
}

namespace {
constexpr char16_t kFieldSeparator = 0xFFFF;
}

SearchPattern::SearchPattern(QString lowerText)
    : text_(std::move(lowerText)), matcher_(text_), holdsSeparator_(text_.contains(QChar(kFieldSeparator))) {}

bool Lorpost::matchesSearch(QStringView lowerSearchText) const {
    return lowerSearchText.isEmpty() || matchesSearch(SearchPattern(lowerSearchText.toString()));
}

bool Lorpost::matchesSearch(const SearchPattern& search) const {
    if (search.text_.isEmpty())
        return true;
    if (search.holdsSeparator_) {
        for (Field f : {Topic, Url, File, Version, Entry})
            if (text_[f].toLower().contains(search.text_))
                return true;
        return false;
    }
    if (!lowered_) {
        QString joined;
        joined.reserve(text_[Topic].size() + text_[Url].size() + text_[File].size() + text_[Version].size() +
                       text_[Entry].size() + 4);
        for (Field f : {Topic, Url, File, Version, Entry}) {
            if (f != Topic)
                joined += QChar(kFieldSeparator);
            joined += text_[f].toLower();
        }
        lower_ = std::move(joined);
        lowered_ = true;
    }
    return search.matcher_.indexIn(lower_) >= 0;
}

namespace {

void appendFromParser(QString& out, const char* s, size_t n) {
    appendParserBytes(out, s, n);
}

// The text of a named or numeric entity reference.
void appendEntity(QString& out, std::string_view name) {
    if (name == "amp")
        out += QLatin1Char('&');
    else if (name == "lt")
        out += QLatin1Char('<');
    else if (name == "gt")
        out += QLatin1Char('>');
    else if (name == "quot")
        out += QLatin1Char('"');
    else if (name == "apos")
        out += QLatin1Char('\'');
    else if (name.size() >= 2 && name[0] == '#') {
        // Character references never come from this program's writer; files from elsewhere
        // may have them, and they mean the character they name.
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view num = name.substr(hex ? 2 : 1);
        if (num.empty())
            return;
        char32_t value = 0;
        for (char c : num) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return;
            value = value * (hex ? 16 : 10) + char32_t(d);
            if (value > 0x10FFFF)
                return;
        }
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            return;
        const char32_t one[1] = {value};
        out += QString::fromUcs4(one, 1);
    }
    // Any other entity name stands for nothing.
}

void appendCharacterData(QString& out, const char* s) {
    const size_t n = std::strlen(s);
    size_t start = 0;
    size_t i = 0;
    while (i < n) {
        const void* amp = std::memchr(s + i, '&', n - i);
        if (!amp)
            break;
        const auto a = size_t(static_cast<const char*>(amp) - s);
        // A reference is "&", a name without blanks or markup, ";". Anything else is a lone
        // ampersand, kept as written rather than costing the whole file.
        size_t e = a + 1;
        const size_t limit = std::min(n, a + 64);
        while (e < limit && s[e] != ';' && s[e] != '&' && s[e] != '<' && s[e] != ' ' && s[e] != '\t' &&
               s[e] != '\n' && s[e] != '\r')
            ++e;
        if (e < n && s[e] == ';' && e > a + 1) {
            appendFromParser(out, s + start, a - start);
            appendEntity(out, std::string_view(s + a + 1, e - a - 1));
            start = e + 1;
            i = e + 1;
        } else {
            i = a + 1;
        }
    }
    appendFromParser(out, s + start, n - start);
}

// The character of a "<?char HEX?>" instruction, which the writer uses for the characters XML
// can not hold.
void appendCharInstruction(QString& out, const char* hex) {
    char32_t value = 0;
    int digits = 0;
    for (const char* p = hex; *p; ++p) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        else
            return;
        value = value * 16 + char32_t(d);
        if (++digits > 6 || value > 0x10FFFF)
            return;
    }
    if (digits == 0)
        return;
    if (value <= 0xFFFF)
        out += QChar(char16_t(value));
    else
        out += QString::fromUcs4(&value, 1);
}

void appendNodeText(QString& out, const pugi::xml_node& node) {
    switch (node.type()) {
    case pugi::node_pi:
        if (std::strcmp(node.name(), "char") == 0)
            appendCharInstruction(out, node.value());
        break;
    case pugi::node_pcdata:
        appendCharacterData(out, node.value());
        break;
    case pugi::node_cdata:
        appendFromParser(out, node.value(), std::strlen(node.value()));
        break;
    case pugi::node_element:
        appendFromParser(out, node.name(), std::strlen(node.name()));
        break;
    default:
        break;
    }
}

} // namespace

QString getNodeText(const pugi::xml_node& node) {
    QString out;
    appendNodeText(out, node);
    return out;
}

QString fieldValue(const pugi::xml_node& element) {
    QString out;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        appendNodeText(out, child);
    return out;
}

Lorpost parseLorpostFromXML(const pugi::xml_node& element) {
    Lorpost post;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        // Nodes without children are the whitespace between fields and empty field elements,
        // which leave the field as it was.
        if (child.type() != pugi::node_element || !child.first_child())
            continue;
        const char* name = child.name();
        if (std::strcmp(name, "id") == 0) {
            if (!post.setDateFromIdentifier(fieldValue(child)))
                post.clearDate();
        } else if (std::strcmp(name, "category") == 0)
            post.setCategory(fieldValue(child));
        else if (std::strcmp(name, "topic") == 0)
            post.setTopic(fieldValue(child));
        else if (std::strcmp(name, "version") == 0)
            post.setVersion(fieldValue(child));
        else if (std::strcmp(name, "url") == 0)
            post.setURL(fieldValue(child));
        else if (std::strcmp(name, "file") == 0)
            post.setFile(fieldValue(child));
        else if (std::strcmp(name, "entry") == 0)
            post.setEntry(fieldValue(child));
    }
    return post;
}

} // namespace lorestash
