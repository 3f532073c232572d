#include "contacts/core/vcardreader.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include <glib.h>

namespace carddrop {

namespace {

bool isFoldSpace(char c) {
    return c == ' ' || c == '\t';
}

// Splits the data into physical lines. CR LF, CR CR LF (written by tools that turned LF into
// CR LF twice), a lone LF and a lone CR each end one line. The next CR and the next LF are each
// found with memchr and remembered, so every byte is looked at about once.
class LineSplitter {
public:
    explicit LineSplitter(QByteArrayView data) : m_data(data) {}
    bool atEnd() const { return m_pos >= m_data.size(); }
    QByteArrayView peek() {
        fill();
        return m_line;
    }
    QByteArrayView next() {
        fill();
        m_filled = false;
        m_pos = m_nextPos;
        return m_line;
    }

private:
    qsizetype nextOf(char c, qsizetype& cached, qsizetype from) const {
        if (cached < from) {
            const void* hit = std::memchr(m_data.data() + from, c, size_t(m_data.size() - from));
            cached = hit ? static_cast<const char*>(hit) - m_data.data() : m_data.size();
        }
        return cached;
    }
    void fill() {
        if (m_filled)
            return;
        const qsizetype size = m_data.size();
        if (m_pos >= size) {
            m_line = {};
            m_nextPos = m_pos;
            m_filled = true;
            return;
        }
        qsizetype i = std::min(nextOf('\r', m_nextCR, m_pos), nextOf('\n', m_nextLF, m_pos));
        m_line = m_data.sliced(m_pos, i - m_pos);
        if (i < size && m_data[i] == '\r') {
            if (i + 1 < size && m_data[i + 1] == '\n')
                i += 2;
            else if (i + 2 < size && m_data[i + 1] == '\r' && m_data[i + 2] == '\n')
                i += 3;
            else
                ++i;
        } else if (i < size) {
            ++i;
        }
        m_nextPos = i;
        m_filled = true;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    qsizetype m_nextPos = 0;
    qsizetype m_nextCR = -1;
    qsizetype m_nextLF = -1;
    QByteArrayView m_line;
    bool m_filled = false;
};

// The properties the export reads; every other one is skipped without decoding its value.
enum class Prop { Other, N, FN, Org, Email, Kind, ShowAs, EvolutionList };

bool equalsNoCase(QByteArrayView a, QByteArrayView upper) {
    if (a.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

Prop propFromName(QByteArrayView name) {
    switch (name.size()) {
    case 1:
        return name[0] == 'N' || name[0] == 'n' ? Prop::N : Prop::Other;
    case 2:
        return equalsNoCase(name, "FN") ? Prop::FN : Prop::Other;
    case 3:
        return equalsNoCase(name, "ORG") ? Prop::Org : Prop::Other;
    case 4:
        return equalsNoCase(name, "KIND") ? Prop::Kind : Prop::Other;
    case 5:
        return equalsNoCase(name, "EMAIL") ? Prop::Email : Prop::Other;
    case 10:
        return equalsNoCase(name, "X-ABSHOWAS") ? Prop::ShowAs : Prop::Other;
    case 16:
        return equalsNoCase(name, "X-EVOLUTION-LIST") ? Prop::EvolutionList : Prop::Other;
    case 24:
        return equalsNoCase(name, "X-ADDRESSBOOKSERVER-KIND") ? Prop::Kind : Prop::Other;
    default:
        return Prop::Other;
    }
}

// The part of a content line before the value: "[group.]name *(;param)".
struct Head {
    Prop prop = Prop::Other;
    QByteArray encoding; // upper case; only read for the properties the export uses
    QByteArray charset;  // upper case; likewise
    bool quotedPrintable = false;
    // For a property the export skips, only whether its value continues after soft line breaks
    // matters, and only on a line that ends with "=": the parameters are searched then.
    QByteArrayView otherParams;
    bool otherParamsSearched = true;
};

// Index of the colon that ends the name and parameters, or -1. Parameter values may be quoted
// and then hold colons and semicolons.
qsizetype headEnd(QByteArrayView line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted)
            return i;
    }
    return -1;
}

inline bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline QByteArrayView trimmedView(QByteArrayView v) {
    qsizetype begin = 0;
    qsizetype end = v.size();
    while (begin < end && isAsciiSpace(v[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(v[end - 1]))
        --end;
    return v.sliced(begin, end - begin);
}

qsizetype indexOfByte(QByteArrayView v, char c) {
    if (v.isEmpty())
        return -1;
    const void* hit = std::memchr(v.data(), c, size_t(v.size()));
    return hit ? static_cast<const char*>(hit) - v.data() : -1;
}

bool containsNoCase(QByteArrayView haystack, QByteArrayView upperNeedle) {
    for (qsizetype i = 0; i + upperNeedle.size() <= haystack.size(); ++i) {
        if (equalsNoCase(haystack.sliced(i, upperNeedle.size()), upperNeedle))
            return true;
    }
    return false;
}

// The head of a line; with lazy, a skipped property's parameters are searched only when asked
// (the view must then outlive the head).
Head parseHead(QByteArrayView head, bool lazy) {
    Head h;
    qsizetype nameEnd = indexOfByte(head, ';');
    if (nameEnd < 0)
        nameEnd = head.size();
    QByteArrayView name = trimmedView(head.first(nameEnd));
    for (qsizetype i = name.size(); i-- > 0;) {
        if (name[i] == '.') {
            name = name.sliced(i + 1);
            break;
        }
    }
    h.prop = propFromName(name);
    if (nameEnd == head.size())
        return h;
    const QByteArrayView params = head.sliced(nameEnd + 1);
    if (h.prop == Prop::Other) {
        if (lazy) {
            h.otherParams = params;
            h.otherParamsSearched = false;
        } else {
            h.quotedPrintable = containsNoCase(params, "QUOTED-PRINTABLE");
        }
        return h;
    }
    // Parameters are separated by semicolons outside quotes.
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= params.size(); ++i) {
        if (i < params.size() && params[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (i < params.size() && (params[i] != ';' || quoted))
            continue;
        const QByteArrayView param = trimmedView(params.sliced(start, i - start));
        start = i + 1;
        const qsizetype eq = indexOfByte(param, '=');
        const QByteArrayView key = trimmedView(eq < 0 ? param : param.first(eq));
        QByteArrayView value = eq < 0 ? QByteArrayView() : trimmedView(param.sliced(eq + 1));
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        if (eq < 0) {
            // vCard 2.1 writes bare parameter values: "QUOTED-PRINTABLE", "BASE64", "PREF".
            if (equalsNoCase(key, "QUOTED-PRINTABLE") || equalsNoCase(key, "BASE64") ||
                equalsNoCase(key, "B"))
                h.encoding = key.toByteArray().toUpper();
        } else if (equalsNoCase(key, "ENCODING")) {
            h.encoding = value.toByteArray().toUpper();
        } else if (equalsNoCase(key, "CHARSET")) {
            h.charset = value.toByteArray().toUpper();
        }
    }
    h.quotedPrintable = h.encoding == "QUOTED-PRINTABLE" || h.encoding == "QP";
    return h;
}

bool isQuotedPrintable(Head& h) {
    if (!h.otherParamsSearched) {
        h.quotedPrintable = containsNoCase(h.otherParams, "QUOTED-PRINTABLE");
        h.otherParamsSearched = true;
    }
    return h.quotedPrintable;
}

bool isValidUtf8(QByteArrayView bytes) {
    return bytes.isValidUtf8();
}

// Windows-1252 for the bytes 0x80 to 0x9F; the rest of the range is Latin-1.
QString decodeWindows1252(QByteArrayView bytes) {
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return out;
}

// How a value's bytes become text.
enum class Coding {
    Utf8,        // UTF-8 (invalid bytes become U+FFFD)
    Windows1252, // the Windows code page, a superset of Latin-1
    Other,       // another charset, through iconv (g_convert)
};

bool isLatinCharset(QByteArrayView charset) {
    return charset == "ISO-8859-1" || charset == "LATIN1" || charset == "US-ASCII" ||
           charset == "WINDOWS-1252" || charset == "CP1252";
}

// The coding of a value: without a charset, files from older systems are often in the Windows
// code page, so bytes that are not UTF-8 are read as that.
Coding codingOf(QByteArrayView bytes, QByteArrayView charset) {
    if (charset.isEmpty())
        return isValidUtf8(bytes) ? Coding::Utf8 : Coding::Windows1252;
    if (charset == "UTF-8" || charset == "UTF8")
        return Coding::Utf8;
    if (isLatinCharset(charset))
        return Coding::Windows1252;
    return Coding::Other;
}

QString decodeAs(QByteArrayView bytes, Coding coding, const QByteArray& charset) {
    if (coding == Coding::Utf8)
        return QString::fromUtf8(bytes);
    if (coding == Coding::Windows1252)
        return decodeWindows1252(bytes);
    gsize written = 0;
    GError* error = nullptr;
    gchar* converted = g_convert(bytes.data(), gssize(bytes.size()), "UTF-8", charset.constData(), nullptr,
                                 &written, &error);
    if (!converted) {
        g_clear_error(&error);
        return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    }
    QString text = QString::fromUtf8(converted, qsizetype(written));
    g_free(converted);
    return text;
}

QString decodeCharset(QByteArrayView bytes, const QByteArray& charset) {
    return decodeAs(bytes, codingOf(bytes, charset), charset);
}

// Undoes the backslash escapes of vCard text values. An unknown escape keeps its backslash.
QString unescape(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar e = text[i + 1];
        if (e == QLatin1Char('n') || e == QLatin1Char('N'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char(',') || e == QLatin1Char(';') || e == QLatin1Char('\\') ||
                 e == QLatin1Char(':'))
            out += e;
        else {
            out += c;
            out += e;
        }
        ++i;
    }
    return out;
}

QString unescape(QString&& text) {
    if (!text.contains(QLatin1Char('\\')))
        return std::move(text);
    return unescape(QStringView(text));
}

// A component of a structured value as the export uses it: trimmed, and absent when empty.
std::optional<QString> usedComponent(QString&& unescaped) {
    QString v = std::move(unescaped).trimmed();
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

// The bytes [start, end) of a value in UTF-8 or the Windows code page, decoded as they would be
// as part of the whole value: a byte-order mark is dropped only at the start of the value.
QString decodePiece(QByteArrayView bytes, qsizetype start, qsizetype end, Coding coding) {
    const QByteArrayView piece = bytes.sliced(start, end - start);
    if (coding == Coding::Windows1252)
        return decodeWindows1252(piece);
    if (start > 0 && piece.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)(piece);
    return QString::fromUtf8(piece);
}

// The first N components of a structured value (split at the semicolons that are not
// escaped), unescaped, trimmed and absent when empty. The rest is not decoded.
template <std::size_t N>
void structuredComponents(QByteArrayView bytes, const QByteArray& charset,
                          std::array<std::optional<QString>, N>& out) {
    const Coding coding = codingOf(bytes, charset);
    // In UTF-8 and the Windows code page a ";" or "\" byte is always that character, so the
    // value splits before decoding. Other charsets (and UTF-8 with damaged bytes) split after.
    if (coding == Coding::Windows1252 || (coding == Coding::Utf8 && isValidUtf8(bytes))) {
        std::size_t index = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size() && index < N; ++i) {
            if (bytes[i] == '\\') {
                ++i;
            } else if (bytes[i] == ';') {
                out[index++] = usedComponent(unescape(decodePiece(bytes, start, i, coding)));
                start = i + 1;
            }
        }
        if (index < N)
            out[index] = usedComponent(unescape(decodePiece(bytes, start, bytes.size(), coding)));
        return;
    }
    const QString text = decodeAs(bytes, coding, charset);
    std::size_t index = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size() && index < N; ++i) {
        if (text[i] == QLatin1Char('\\')) {
            ++i;
        } else if (text[i] == QLatin1Char(';')) {
            out[index++] = usedComponent(unescape(QStringView(text).sliced(start, i - start)));
            start = i + 1;
        }
    }
    if (index < N)
        out[index] = usedComponent(unescape(QStringView(text).sliced(start)));
}

// The card being read, with what has been seen of it.
struct CardState {
    VCard card;
    bool nSeen = false;
    bool orgSeen = false;
};

void addProperty(CardState& state, const Head& head, QByteArrayView raw) {
    VCard& card = state.card;
    // The first N, FN and ORG count; later ones are not decoded.
    if ((head.prop == Prop::N && state.nSeen) || (head.prop == Prop::Org && state.orgSeen) ||
        (head.prop == Prop::FN && card.fn))
        return;
    QByteArray decoded;
    QByteArrayView bytes = raw;
    if (head.quotedPrintable) {
        decoded = decodeQuotedPrintable(raw);
        bytes = decoded;
    } else if (head.encoding == "BASE64" || head.encoding == "B") {
        decoded = QByteArray::fromBase64(raw.toByteArray());
        bytes = decoded;
    }
    switch (head.prop) {
    case Prop::N: {
        std::array<std::optional<QString>, 2> names;
        structuredComponents(bytes, head.charset, names);
        card.familyName = std::move(names[0]);
        card.givenName = std::move(names[1]);
        state.nSeen = true;
        break;
    }
    case Prop::Org: {
        std::array<std::optional<QString>, 1> organization;
        structuredComponents(bytes, head.charset, organization);
        card.organization = std::move(organization[0]);
        state.orgSeen = true;
        break;
    }
    case Prop::FN:
        card.fn = unescape(decodeCharset(bytes, head.charset));
        break;
    case Prop::Email: {
        QString email = unescape(decodeCharset(bytes, head.charset)).trimmed();
        if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            email = email.mid(7).trimmed();
        if (!email.isEmpty())
            card.emails.append(email);
        break;
    }
    case Prop::Kind:
        card.kind = unescape(decodeCharset(bytes, head.charset)).trimmed().toLower();
        break;
    case Prop::ShowAs:
        card.showAs = unescape(decodeCharset(bytes, head.charset)).trimmed().toUpper();
        break;
    case Prop::EvolutionList:
        card.evolutionList = unescape(decodeCharset(bytes, head.charset))
                                 .trimmed()
                                 .compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        break;
    case Prop::Other:
        break;
    }
}

bool isMarker(QByteArrayView line, const char* word) {
    if (line.isEmpty() || (line[0] != ' ' && (line[0] | 0x20) != (word[0] | 0x20)))
        return false;
    // A line that does not begin with a blank holds the word itself at its start.
    if (line[0] != ' ' && !equalsNoCase(line.first(std::min(line.size(), qsizetype(qstrlen(word)))), word))
        return false;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return false;
    return line.first(colon).trimmed().compare(QByteArrayView(word), Qt::CaseInsensitive) == 0 &&
           line.sliced(colon + 1).trimmed().compare(QByteArrayView("VCARD"), Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray decodeQuotedPrintable(QByteArrayView in) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
            out.append(char(hex(in[i + 1]) * 16 + hex(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

void forEachVCard(QByteArrayView input, const std::function<void(VCard&&)>& take) {
    // UTF-16 files (with a byte-order mark) are read as UTF-8.
    QByteArray converted;
    QByteArrayView view = input;
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(view.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                           : QStringConverter::Utf16BE);
        converted = QString(decoder(view.sliced(2))).toUtf8();
        view = converted;
    }
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    LineSplitter lines(view);
    int depth = 0;
    CardState current;
    QByteArray logical; // only used when a line continues; most lines are read in place
    while (!lines.atEnd()) {
        QByteArrayView line = lines.next();
        bool joined = false;
        // Content lines are folded onto lines that begin with a blank. Quoted-printable values
        // also continue on the next line after a soft line break ("=" at the end); a writer that
        // ends a value with a stray "=" does not get the card's END line joined to it.
        qsizetype colon = headEnd(line);
        Head head;
        if (colon >= 0)
            head = parseHead(line.first(colon), true);
        while (!lines.atEnd()) {
            const QByteArrayView next = lines.peek();
            const bool softBreak = line.endsWith('=') && line.size() > colon + 1 && isQuotedPrintable(head) &&
                                   !isMarker(next, "END") && !isMarker(next, "BEGIN");
            const bool folded = !softBreak && !next.isEmpty() && isFoldSpace(next[0]);
            if (!softBreak && !folded)
                break;
            if (!joined) {
                logical.truncate(0);
                logical.append(line);
                joined = true;
            }
            if (softBreak) {
                logical.chop(1);
                logical.append(next);
            } else {
                logical.append(next.sliced(1));
            }
            line = QByteArrayView(logical);
            lines.next();
            if (colon < 0) {
                colon = headEnd(line);
                if (colon >= 0)
                    head = parseHead(line.first(colon), false);
            }
        }
        if (isMarker(line, "BEGIN")) {
            if (depth < 64)
                ++depth;
            continue;
        }
        if (isMarker(line, "END")) {
            if (depth == 1) {
                take(std::move(current.card));
                current = CardState();
            }
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth != 1 || colon < 0)
            continue;
        if (head.prop != Prop::Other)
            addProperty(current, head, line.sliced(colon + 1));
    }
    if (depth > 0)
        take(std::move(current.card));
}

std::vector<VCard> readVCards(QByteArrayView data) {
    std::vector<VCard> cards;
    forEachVCard(data, [&](VCard&& card) { cards.push_back(std::move(card)); });
    return cards;
}

namespace {

// Whether text is a + separator + b, without making that text.
bool isJoined(QStringView text, QStringView a, QStringView separator, QStringView b) {
    return text.size() == a.size() + separator.size() + b.size() && text.startsWith(a) &&
           text.sliced(a.size(), separator.size()) == separator && text.endsWith(b);
}

// Whether simplified() would leave the text as it is: no white space at either end, and only
// single blanks inside.
bool isSimplified(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSpace())
            continue;
        if (c != QLatin1Char(' ') || i == 0 || i + 1 == text.size() || text[i + 1].isSpace())
            return false;
    }
    return true;
}

} // namespace

bool isPersonCard(const VCard& card) {
    return !card.evolutionList && card.kind != QLatin1String("group");
}

Person personFromVCard(const VCard& card) {
    Person person;
    const std::optional<QString>& last = card.familyName;
    const std::optional<QString>& first = card.givenName;
    const std::optional<QString>& organization = card.organization;
    const QString fn = card.fn ? card.fn->trimmed() : QString();

    bool company = card.showAs == QLatin1String("COMPANY") || card.kind == QLatin1String("org") ||
                   card.kind == QLatin1String("organization");
    if (!first && !last && organization && (fn.isEmpty() || fn == *organization))
        company = true;

    person.setFirstName(first);
    person.setLastName(last);
    if (!first && !last && !fn.isEmpty() && !company)
        person.setFirstName(fn);
    person.setCompanyName(organization);

    int flags = company ? kABShowAsCompany : kABShowAsPerson;
    if (first && last && !fn.isEmpty()) {
        const QString shown = isSimplified(fn) ? fn : fn.simplified();
        if (!isJoined(shown, *first, u" ", *last) &&
            (isJoined(shown, *last, u" ", *first) || isJoined(shown, *last, u", ", *first)))
            flags |= kABLastNameFirst;
    }
    person.setFlags(flags);
    person.setEmails(card.emails);
    return person;
}

std::vector<Person> peopleFromVCardData(QByteArrayView data) {
    std::vector<Person> people;
    forEachVCard(data, [&](VCard&& card) {
        if (isPersonCard(card))
            people.push_back(personFromVCard(card));
    });
    return people;
}

} // namespace carddrop
