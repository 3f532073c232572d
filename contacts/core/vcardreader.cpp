#include "contacts/core/vcardreader.h"

#include "contacts/core/csvexport.h"

#include <QStringDecoder>
#include <QVarLengthArray>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <thread>

#include <glib.h>

namespace carddrop {

namespace {

bool isFoldSpace(char c) {
    return c == ' ' || c == '\t';
}

// The index of the first CR or LF at or after from, or size: sixteen bytes at a time.
qsizetype findLineBreak(const char* data, qsizetype from, qsizetype size) {
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (hits)
            return i + __builtin_ctz(unsigned(hits));
    }
#endif
    while (i < size && data[i] != '\n' && data[i] != '\r')
        ++i;
    return i;
}

// Splits the data into physical lines. CR LF, CR CR LF (written by tools that turned LF into
// CR LF twice), a lone LF and a lone CR each end one line.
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
        qsizetype i = findLineBreak(m_data.data(), m_pos, size);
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

// The property a line names, when its name is whole before the first ";" or ":" and no quote
// comes first (where a colon follows, that is the name its head has); Prop::N and so on for
// the properties the export uses, and Prop::Other for the rest. A name it cannot tell (cut by a
// fold, or after a quote) counts as one the export uses, so its head is read in full.
Prop namedProp(QByteArrayView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            return Prop::N;
        if (c != ':' && c != ';')
            continue;
        QByteArrayView name = trimmedView(line.first(i));
        for (qsizetype j = name.size(); j-- > 0;) {
            if (name[j] == '.') {
                name = name.sliced(j + 1);
                break;
            }
        }
        return propFromName(name);
    }
    return Prop::N;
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

// One property value as it stands in the file, with its head.
struct RawValue {
    QByteArrayView bytes;
    Head head;
};

// The properties of a card that the export uses, not yet decoded: the first N, FN and ORG, the
// last KIND, X-ABShowAs and X-EVOLUTION-LIST (each later one replaces the earlier), and every
// EMAIL in order. Values are views into the file, or into `owned` for a value joined from folded
// lines.
struct RawCard {
    std::optional<RawValue> n, fn, org, kind, showAs, evolutionList;
    std::vector<RawValue> emails;
    std::vector<QByteArray> owned;

    void clear() {
        n.reset();
        fn.reset();
        org.reset();
        kind.reset();
        showAs.reset();
        evolutionList.reset();
        emails.clear();
        owned.clear();
    }
    void add(Head&& head, QByteArrayView bytes, bool copy) {
        auto keep = [&]() -> QByteArrayView {
            if (!copy)
                return bytes;
            owned.push_back(bytes.toByteArray());
            return owned.back();
        };
        switch (head.prop) {
        case Prop::N:
            if (!n)
                n = RawValue{keep(), std::move(head)};
            break;
        case Prop::FN:
            if (!fn)
                fn = RawValue{keep(), std::move(head)};
            break;
        case Prop::Org:
            if (!org)
                org = RawValue{keep(), std::move(head)};
            break;
        case Prop::Kind:
            kind = RawValue{keep(), std::move(head)};
            break;
        case Prop::ShowAs:
            showAs = RawValue{keep(), std::move(head)};
            break;
        case Prop::EvolutionList:
            evolutionList = RawValue{keep(), std::move(head)};
            break;
        case Prop::Email:
            emails.push_back(RawValue{keep(), std::move(head)});
            break;
        case Prop::Other:
            break;
        }
    }
};

// A value's bytes after its transfer encoding (quoted-printable or base64); storage holds them
// when they had to be decoded.
QByteArrayView transferDecoded(const RawValue& v, QByteArray& storage) {
    if (v.head.quotedPrintable) {
        storage = decodeQuotedPrintable(v.bytes);
        return storage;
    }
    if (v.head.encoding == "BASE64" || v.head.encoding == "B") {
        storage = QByteArray::fromBase64(v.bytes.toByteArray());
        return storage;
    }
    return v.bytes;
}

QString decodedText(const RawValue& v) {
    QByteArray storage;
    return unescape(decodeCharset(transferDecoded(v, storage), v.head.charset));
}

VCard decodeCard(const RawCard& raw) {
    VCard card;
    QByteArray storage;
    if (raw.n) {
        std::array<std::optional<QString>, 2> names;
        structuredComponents(transferDecoded(*raw.n, storage), raw.n->head.charset, names);
        card.familyName = std::move(names[0]);
        card.givenName = std::move(names[1]);
    }
    if (raw.org) {
        std::array<std::optional<QString>, 1> organization;
        structuredComponents(transferDecoded(*raw.org, storage), raw.org->head.charset, organization);
        card.organization = std::move(organization[0]);
    }
    if (raw.fn)
        card.fn = decodedText(*raw.fn);
    for (const RawValue& v : raw.emails) {
        QString email = decodedText(v).trimmed();
        if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            email = email.mid(7).trimmed();
        if (!email.isEmpty())
            card.emails.append(email);
    }
    if (raw.kind)
        card.kind = decodedText(*raw.kind).trimmed().toLower();
    if (raw.showAs)
        card.showAs = decodedText(*raw.showAs).trimmed().toUpper();
    if (raw.evolutionList)
        card.evolutionList =
            decodedText(*raw.evolutionList).trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) ==
            0;
    return card;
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

namespace {

// The bytes to read: UTF-16 files (with a byte-order mark) as UTF-8, without a UTF-8 mark.
QByteArrayView textOf(QByteArrayView input, QByteArray& converted) {
    QByteArrayView view = input;
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(view.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                           : QStringConverter::Utf16BE);
        converted = QString(decoder(view.sliced(2))).toUtf8();
        view = converted;
    }
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return view;
}

// The pass over the text: each card's raw properties are handed over as the card ends. Answers
// the nesting depth at the end of the text, after a card left open there was handed over.
int readRawCards(QByteArrayView view, const std::function<void(const RawCard&)>& take) {
    LineSplitter lines(view);
    int depth = 0;
    RawCard current;
    QByteArray logical; // only used when a line continues; most lines are read in place
    while (!lines.atEnd()) {
        QByteArrayView line = lines.next();
        bool joined = false;
        // The head is read when it is needed: at once for a property the export uses, and for
        // one it skips only when its value might continue after a soft line break. The colon
        // and the head do not change as continuation lines are joined on.
        const Prop named = namedProp(line);
        qsizetype colon = -1;
        Head head;
        bool headRead = false;
        auto readHead = [&] {
            if (headRead)
                return;
            headRead = true;
            colon = headEnd(line);
            if (colon >= 0)
                head = parseHead(line.first(colon), !joined);
        };
        if (named != Prop::Other)
            readHead();
        // Content lines are folded onto lines that begin with a blank. Quoted-printable values
        // also continue on the next line after a soft line break ("=" at the end); a writer that
        // ends a value with a stray "=" does not get the card's END line joined to it.
        while (!lines.atEnd()) {
            const QByteArrayView next = lines.peek();
            const bool endsWithEquals = line.endsWith('=');
            if (endsWithEquals)
                readHead();
            const bool softBreak = endsWithEquals && line.size() > colon + 1 && isQuotedPrintable(head) &&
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
            if (headRead && colon < 0) {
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
                take(current);
                current.clear();
            }
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth != 1 || named == Prop::Other)
            continue;
        readHead();
        if (colon >= 0 && head.prop != Prop::Other)
            current.add(std::move(head), line.sliced(colon + 1), joined);
    }
    if (depth > 0)
        take(current);
    return depth;
}

void forEachRawCard(QByteArrayView input, const std::function<void(const RawCard&)>& take) {
    QByteArray converted;
    readRawCards(textOf(input, converted), take);
}

} // namespace

namespace {

// The export's fast path: cards whose used values are plain UTF-8 (no transfer encoding, no
// charset but UTF-8, no escapes) are written from their bytes, with no text objects made; any
// other card goes through decodeCard and the person record, which give the same bytes.

// The code point at p of valid UTF-8, and its length in bytes.
char32_t codePointAt(const char* p, int* length) {
    const auto b = static_cast<unsigned char>(p[0]);
    auto cont = [&](int i) { return char32_t(static_cast<unsigned char>(p[i]) & 0x3F); };
    if (b < 0x80) {
        *length = 1;
        return b;
    }
    if (b < 0xE0) {
        *length = 2;
        return (char32_t(b & 0x1F) << 6) | cont(1);
    }
    if (b < 0xF0) {
        *length = 3;
        return (char32_t(b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    }
    *length = 4;
    return (char32_t(b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

// Trims white space as QString::trimmed does, on valid UTF-8.
QByteArrayView trimmedUtf8(QByteArrayView v) {
    qsizetype begin = 0;
    qsizetype end = v.size();
    while (begin < end) {
        int length = 0;
        if (!QChar::isSpace(codePointAt(v.data() + begin, &length)))
            break;
        begin += length;
    }
    while (end > begin) {
        qsizetype last = end - 1;
        while (last > begin && (static_cast<unsigned char>(v[last]) & 0xC0) == 0x80)
            --last;
        int length = 0;
        if (!QChar::isSpace(codePointAt(v.data() + last, &length)))
            break;
        end = last;
    }
    return v.sliced(begin, end - begin);
}

// A value the fast path takes as it stands: its bytes are its text. Not for a transfer
// encoding, another charset, escapes, bytes that are not UTF-8, or a leading byte-order mark
// (which decoding drops).
bool isPlain(const RawValue& v) {
    if (!v.head.encoding.isEmpty() || v.head.quotedPrintable)
        return false;
    if (!v.head.charset.isEmpty() && v.head.charset != "UTF-8" && v.head.charset != "UTF8")
        return false;
    if (indexOfByte(v.bytes, '\\') >= 0 || v.bytes.startsWith("\xEF\xBB\xBF"))
        return false;
    return v.bytes.isValidUtf8();
}

bool isAscii(QByteArrayView v) {
    for (char c : v) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A structured value's first components, trimmed, absent when empty.
template <std::size_t N>
void plainComponents(QByteArrayView bytes, std::array<std::optional<QByteArrayView>, N>& out) {
    std::size_t index = 0;
    qsizetype start = 0;
    auto put = [&](qsizetype end) {
        const QByteArrayView c = trimmedUtf8(bytes.sliced(start, end - start));
        out[index++] = c.isEmpty() ? std::nullopt : std::optional<QByteArrayView>(c);
    };
    for (qsizetype i = 0; i < bytes.size() && index < N; ++i) {
        if (bytes[i] == ';') {
            put(i);
            start = i + 1;
        }
    }
    if (index < N)
        put(bytes.size());
}

// Whether simplified() would leave the text as it is (valid UTF-8, already trimmed).
bool isSimplifiedUtf8(QByteArrayView v) {
    bool lastWasSpace = false;
    for (qsizetype i = 0; i < v.size();) {
        int length = 0;
        const char32_t c = codePointAt(v.data() + i, &length);
        const bool space = QChar::isSpace(c);
        if (space && (c != U' ' || lastWasSpace))
            return false;
        lastWasSpace = space;
        i += length;
    }
    return true;
}

bool isJoinedBytes(QByteArrayView text, QByteArrayView a, QByteArrayView separator, QByteArrayView b) {
    return text.size() == a.size() + separator.size() + b.size() && text.startsWith(a) &&
           text.sliced(a.size(), separator.size()) == separator && text.endsWith(b);
}

// Appends UTF-8 text in the file's encoding: as it is, or as Latin-1 with "?" for each
// character Latin-1 cannot hold.
void appendText(QByteArray& out, QByteArrayView utf8, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8 || isAscii(utf8)) {
        out.append(utf8);
        return;
    }
    for (qsizetype i = 0; i < utf8.size();) {
        int length = 0;
        const char32_t c = codePointAt(utf8.data() + i, &length);
        out.append(c < 0x100 ? char(c) : '?');
        i += length;
    }
}

bool needsQuotesBytes(QByteArrayView v) {
    for (char c : v) {
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    }
    return false;
}

// A field of the file: as it stands, or in double quotes with each double quote doubled.
void appendFieldBytes(QByteArray& out, QByteArrayView pieces[], int count, TextEncoding encoding) {
    bool quote = false;
    for (int i = 0; i < count; ++i)
        quote = quote || needsQuotesBytes(pieces[i]);
    if (quote)
        out.append('"');
    for (int i = 0; i < count; ++i) {
        if (!quote) {
            appendText(out, pieces[i], encoding);
            continue;
        }
        QByteArrayView rest = pieces[i];
        for (qsizetype q; (q = indexOfByte(rest, '"')) >= 0; rest = rest.sliced(q + 1)) {
            appendText(out, rest.first(q + 1), encoding);
            out.append('"');
        }
        appendText(out, rest, encoding);
    }
    if (quote)
        out.append('"');
}

// Writes the card's lines from its bytes; false (and nothing written) when it is not plain.
bool appendPlainCard(QByteArray& out, const RawCard& raw, const NameOrdering& book, TextEncoding encoding) {
    std::array<std::optional<QByteArrayView>, 2> names;
    std::array<std::optional<QByteArrayView>, 1> organization;
    if (raw.n) {
        if (!isPlain(*raw.n))
            return false;
        plainComponents(raw.n->bytes, names);
    }
    if (raw.org) {
        if (!isPlain(*raw.org))
            return false;
        plainComponents(raw.org->bytes, organization);
    }
    // KIND, X-ABShowAs and X-EVOLUTION-LIST are compared ignoring case: plain ASCII only here.
    auto asciiValue = [](const std::optional<RawValue>& v, QByteArrayView* value) {
        if (!v)
            return true;
        if (!isPlain(*v) || !isAscii(v->bytes))
            return false;
        *value = trimmedView(v->bytes);
        return true;
    };
    QByteArrayView kind, showAs, list;
    if (!asciiValue(raw.kind, &kind) || !asciiValue(raw.showAs, &showAs) ||
        !asciiValue(raw.evolutionList, &list))
        return false;
    std::optional<QByteArrayView> fn;
    if (raw.fn) {
        if (!isPlain(*raw.fn))
            return false;
        fn = trimmedUtf8(raw.fn->bytes);
    }
    QVarLengthArray<QByteArrayView, 4> emails;
    for (const RawValue& v : raw.emails) {
        if (!isPlain(v))
            return false;
        QByteArrayView email = trimmedUtf8(v.bytes);
        if (email.size() >= 7 && !isAscii(email.first(7)))
            return false; // "mailto:" is matched ignoring case, which is Unicode's business
        if (email.size() >= 7 && equalsNoCase(email.first(7), "MAILTO:"))
            email = trimmedUtf8(email.sliced(7));
        if (!email.isEmpty())
            emails.append(email);
    }

    // From here on as decodeCard, isPersonCard, personFromVCard and the file's lines do it.
    if ((raw.evolutionList && equalsNoCase(list, "TRUE")) || (raw.kind && equalsNoCase(kind, "GROUP")))
        return true;
    if (emails.isEmpty())
        return true;
    const std::optional<QByteArrayView>& last = names[0];
    const std::optional<QByteArrayView>& first = names[1];
    const std::optional<QByteArrayView>& org = organization[0];
    const QByteArrayView shownFn = fn ? *fn : QByteArrayView();
    if (!shownFn.isEmpty() && first && last && !isSimplifiedUtf8(shownFn))
        return false;
    bool company = (raw.showAs && equalsNoCase(showAs, "COMPANY")) ||
                   (raw.kind && (equalsNoCase(kind, "ORG") || equalsNoCase(kind, "ORGANIZATION")));
    if (!first && !last && org && (shownFn.isEmpty() || shownFn == *org))
        company = true;

    QByteArrayView pieces[3];
    int count = 0;
    if (company) {
        if (org)
            pieces[count++] = *org;
    } else {
        std::optional<QByteArrayView> given = first;
        if (!first && !last && !shownFn.isEmpty())
            given = shownFn;
        if (!given && last) {
            pieces[count++] = *last;
        } else if (given && !last) {
            pieces[count++] = *given;
        } else if (given && last) {
            int ordering = kABFirstNameFirst;
            if (book.answered) {
                ordering = book.defaultOrdering;
                if (first && last && !shownFn.isEmpty() && !isJoinedBytes(shownFn, *first, " ", *last) &&
                    (isJoinedBytes(shownFn, *last, " ", *first) ||
                     isJoinedBytes(shownFn, *last, ", ", *first)))
                    ordering = kABLastNameFirst;
            }
            const bool lastFirst = ordering == kABLastNameFirst;
            pieces[count++] = lastFirst ? *last : *given;
            pieces[count++] = " ";
            pieces[count++] = lastFirst ? *given : *last;
        }
    }
    const qsizetype lineStart = out.size();
    appendFieldBytes(out, pieces, count, encoding);
    out.append(',');
    const qsizetype nameLength = out.size() - lineStart;
    for (qsizetype i = 0; i < emails.size(); ++i) {
        if (i > 0) {
            const qsizetype at = out.size();
            out.resize(at + nameLength);
            std::memcpy(out.data() + at, out.constData() + lineStart, size_t(nameLength));
        }
        appendFieldBytes(out, &emails[i], 1, encoding);
        out.append('\n');
    }
    return true;
}

// The lines of the cards of a stretch of text; answers the depth at its end.
int appendCardLines(QByteArray& out, QByteArrayView text, const NameOrdering& book, TextEncoding encoding,
                    qsizetype& cards) {
    return readRawCards(text, [&](const RawCard& raw) {
        ++cards;
        if (appendPlainCard(out, raw, book, encoding))
            return;
        const VCard card = decodeCard(raw);
        if (isPersonCard(card))
            appendPersonLines(out, personFromVCard(card), book, encoding);
    });
}

// Where a large text may be cut so that its pieces read as the whole does: just before a line
// "BEGIN:VCARD" that follows a line "END:VCARD" (neither can be part of another logical line).
// Whether a card was open across the cut is only known after reading, which the caller checks.
std::vector<qsizetype> cardCuts(QByteArrayView text, int pieces) {
    // The file's own line ends: CR LF, or LF.
    const bool crlf = text.indexOf("\r\n") >= 0;
    const QByteArrayView boundary = crlf ? QByteArrayView("\nEND:VCARD\r\nBEGIN:VCARD\r\n")
                                         : QByteArrayView("\nEND:VCARD\nBEGIN:VCARD\n");
    const qsizetype afterEnd = crlf ? 12 : 11; // the cut: after "\nEND:VCARD" and its line end
    std::vector<qsizetype> cuts{0};
    for (int i = 1; i < pieces; ++i) {
        const qsizetype from = std::max(cuts.back(), text.size() / pieces * i);
        const qsizetype at = text.indexOf(boundary, from);
        if (at < 0)
            break;
        cuts.push_back(at + afterEnd);
    }
    cuts.push_back(text.size());
    return cuts;
}

} // namespace

qsizetype appendCsvLines(QByteArray& out, QByteArrayView data, const NameOrdering& book,
                         TextEncoding encoding, qsizetype pieceBytes) {
    QByteArray converted;
    const QByteArrayView text = textOf(data, converted);
    // A large book is read in pieces on several threads. Each piece is read as if no card were
    // open at its start; where the piece before it ends inside a card after all, that piece and
    // all after it are read again in one go, so the result is always that of one pass.
    const int threads = int(std::min<qsizetype>(std::max(1u, std::thread::hardware_concurrency()), 8));
    const int wanted = int(std::min<qsizetype>(threads, text.size() / std::max<qsizetype>(pieceBytes, 1)));
    const std::vector<qsizetype> cuts = cardCuts(text, std::max(wanted, 1));
    const std::size_t count = cuts.size() - 1;
    std::vector<QByteArray> lines(count);
    std::vector<qsizetype> cards(count, 0);
    std::vector<int> depths(count, 0);
    auto readPiece = [&](std::size_t i) {
        // The file is about a fifth of the cards it is made from; room that is never written
        // costs nothing.
        lines[i].reserve((cuts[i + 1] - cuts[i]) / 4);
        depths[i] =
            appendCardLines(lines[i], text.sliced(cuts[i], cuts[i + 1] - cuts[i]), book, encoding, cards[i]);
    };
    // work(i) for every i below n, the first on this thread.
    auto onPieces = [](std::size_t n, const auto& work) {
        std::vector<std::thread> workers;
        for (std::size_t i = 1; i < n; ++i)
            workers.emplace_back(work, i);
        if (n > 0)
            work(0);
        for (std::thread& w : workers)
            w.join();
    };
    onPieces(count, readPiece);

    // Where a card was open at a cut, the lines stand up to that piece and the rest is read as
    // one.
    std::size_t standing = count;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (depths[i] != 0) {
            standing = i;
            break;
        }
    }
    qsizetype total = 0, size = 0;
    std::vector<qsizetype> offsets(standing, out.size());
    for (std::size_t i = 0; i < standing; ++i) {
        offsets[i] += size;
        size += lines[i].size();
        total += cards[i];
    }
    // The pieces are copied into place on threads as well: for a large book the copy, and the
    // first touch of every page of the file's bytes, is as much work as reading a piece.
    out.resize(out.size() + size);
    char* const into = out.data();
    onPieces(standing, [&](std::size_t i) {
        if (!lines[i].isEmpty())
            std::memcpy(into + offsets[i], lines[i].constData(), std::size_t(lines[i].size()));
        lines[i] = QByteArray();
    });
    if (standing < count) {
        // The piece's own lines stop where its text did, inside that card; read from its start.
        qsizetype rest = 0;
        QByteArray restLines;
        appendCardLines(restLines, text.sliced(cuts[standing]), book, encoding, rest);
        out.append(restLines);
        total += rest;
    }
    return total;
}

void forEachVCard(QByteArrayView data, const std::function<void(VCard&&)>& take) {
    forEachRawCard(data, [&](const RawCard& raw) { take(decodeCard(raw)); });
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
