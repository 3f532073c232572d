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

bool Lorpost::matchesSearch(QStringView lowerSearchText) const {
    if (lowerSearchText.isEmpty())
        return true;
    for (const QString* field : searchedFields())
        if (field->toLower().contains(lowerSearchText))
            return true;
    return false;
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

namespace {

// Reads the knowledge base file as this program writes it, straight from its decoded text: one
// pass, each field copied once. It takes only the plain shape (the root, posts, field elements
// holding text, references and <?char?> instructions, whitespace between them); at anything
// else it gives up, and the full XML parser reads the file instead, with the same result.
class FastReader {
public:
    explicit FastReader(QStringView text) : p_(text.utf16()), end_(p_ + text.size()) {}

    bool read(std::vector<std::unique_ptr<Lorpost>>& out) {
        if (!take(u"<Lorestash") || !rootAttributes())
            return false;
        if (take(u"/>"))
            return atEnd();
        if (!take(u">"))
            return false;
        for (;;) {
            skipWhitespace();
            if (take(u"</Lorestash>"))
                return atEnd();
            if (!take(u"<KQPost"))
                return false;
            auto post = std::make_unique<Lorpost>();
            if (!take(u"/>")) {
                if (!take(u">") || !fields(*post))
                    return false;
            }
            out.push_back(std::move(post));
        }
    }

private:
    bool take(std::u16string_view s) {
        if (size_t(end_ - p_) < s.size() || !std::equal(s.begin(), s.end(), p_))
            return false;
        p_ += s.size();
        return true;
    }
    static bool space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
    static bool nameChar(char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-' || c == u'.' || c == u':';
    }
    void skipWhitespace() {
        while (p_ < end_ && space(*p_))
            ++p_;
    }
    bool atEnd() {
        skipWhitespace();
        return p_ == end_;
    }
    // name="value" pairs of the root's start tag.
    bool rootAttributes() {
        for (;;) {
            const char16_t* before = p_;
            skipWhitespace();
            if (p_ == end_ || *p_ == u'>' || *p_ == u'/')
                return true;
            if (p_ == before || !nameChar(*p_) || (*p_ >= u'0' && *p_ <= u'9'))
                return false;
            while (p_ < end_ && nameChar(*p_))
                ++p_;
            if (!take(u"=\""))
                return false;
            while (p_ < end_ && *p_ != u'"' && *p_ != u'<')
                ++p_;
            if (!take(u"\""))
                return false;
        }
    }
    // The field elements of one post, up to its end tag.
    bool fields(Lorpost& post) {
        for (;;) {
            skipWhitespace();
            if (take(u"</KQPost>"))
                return true;
            if (!take(u"<"))
                return false;
            const char16_t* name = p_;
            while (p_ < end_ && nameChar(*p_))
                ++p_;
            const std::u16string_view tag(name, size_t(p_ - name));
            if (tag.empty() || (tag[0] >= u'0' && tag[0] <= u'9') || tag[0] == u'-' || tag[0] == u'.')
                return false;
            if (take(u"/>"))
                continue; // empty: the field keeps its value
            if (!take(u">"))
                return false;
            QString value;
            bool content = false;
            if (!text(value, content))
                return false;
            if (!take(u"</") || !take(tag) || !take(u">"))
                return false;
            if (content)
                set(post, tag, value);
        }
    }
    static void set(Lorpost& post, std::u16string_view tag, const QString& value) {
        if (tag == u"id") {
            if (!post.setDateFromIdentifier(value))
                post.clearDate();
        } else if (tag == u"category")
            post.setCategory(value);
        else if (tag == u"topic")
            post.setTopic(value);
        else if (tag == u"version")
            post.setVersion(value);
        else if (tag == u"url")
            post.setURL(value);
        else if (tag == u"file")
            post.setFile(value);
        else if (tag == u"entry")
            post.setEntry(value);
    }
    // Character data up to the field's end tag, references resolved.
    bool text(QString& out, bool& content) {
        const char16_t* run = p_;
        const auto flush = [&] {
            if (p_ > run) {
                if (out.isEmpty())
                    out = QString(reinterpret_cast<const QChar*>(run), p_ - run);
                else
                    out.append(reinterpret_cast<const QChar*>(run), p_ - run);
                content = true;
            }
        };
        for (;;) {
            while (p_ < end_ && *p_ != u'<' && *p_ != u'&')
                ++p_;
            flush();
            if (p_ == end_)
                return false;
            if (*p_ == u'&') {
                // Only the plain references; anything else is left to the full parser.
                const char16_t* name = p_ + 1;
                const char16_t* q = name;
                while (q < end_ && q - name < 60 &&
                       ((*q >= u'a' && *q <= u'z') || (*q >= u'A' && *q <= u'Z') ||
                        (*q >= u'0' && *q <= u'9') || *q == u'#'))
                    ++q;
                if (q == name || q == end_ || *q != u';')
                    return false;
                std::string ascii(size_t(q - name), '\0');
                for (size_t i = 0; i < ascii.size(); ++i)
                    ascii[i] = char(name[i]);
                appendEntity(out, ascii);
                content = true;
                p_ = q + 1;
                run = p_;
                continue;
            }
            if (take(u"<?char")) {
                if (p_ == end_ || !(space(*p_) || *p_ == u'?'))
                    return false;
                const char16_t* hex = p_;
                while (p_ + 1 < end_ && !(p_[0] == u'?' && p_[1] == u'>'))
                    ++p_;
                if (p_ + 1 >= end_)
                    return false;
                std::string ascii;
                for (const char16_t* h = hex; h < p_; ++h) {
                    if (*h > 0x7F)
                        return false;
                    ascii += char(*h);
                }
                appendCharInstruction(out, ascii.c_str());
                content = true;
                p_ += 2;
                run = p_;
                continue;
            }
            return true; // "<": the end tag, which the caller checks
        }
    }

    const char16_t* p_;
    const char16_t* end_;
};

} // namespace

bool readPostsFast(QStringView text, std::vector<std::unique_ptr<Lorpost>>& out) {
    std::vector<std::unique_ptr<Lorpost>> posts;
    if (!FastReader(text).read(posts))
        return false;
    out = std::move(posts);
    return true;
}

} // namespace lorestash
