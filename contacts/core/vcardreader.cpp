#include "contacts/core/vcardreader.h"

#include <QStringDecoder>

#include <glib.h>

namespace carddrop {

namespace {

bool isFoldSpace(char c) {
    return c == ' ' || c == '\t';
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
        qsizetype i = m_pos;
        while (i < size && m_data[i] != '\n' && m_data[i] != '\r')
            ++i;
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

Prop propFromName(QByteArrayView name) {
    struct Known {
        const char* name;
        Prop prop;
    };
    static const Known known[] = {{"N", Prop::N},
                                  {"FN", Prop::FN},
                                  {"ORG", Prop::Org},
                                  {"EMAIL", Prop::Email},
                                  {"KIND", Prop::Kind},
                                  {"X-ADDRESSBOOKSERVER-KIND", Prop::Kind},
                                  {"X-ABSHOWAS", Prop::ShowAs},
                                  {"X-EVOLUTION-LIST", Prop::EvolutionList}};
    for (const Known& k : known) {
        if (name.size() == qsizetype(qstrlen(k.name)) &&
            name.compare(QByteArrayView(k.name), Qt::CaseInsensitive) == 0)
            return k.prop;
    }
    return Prop::Other;
}

// The part of a content line before the value: "[group.]name *(;param)".
struct Head {
    Prop prop = Prop::Other;
    QByteArray encoding; // upper case; only read for the properties the export uses
    QByteArray charset;  // upper case; likewise
    bool quotedPrintable = false;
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

bool containsNoCase(QByteArrayView haystack, QByteArrayView needle) {
    for (qsizetype i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (haystack.sliced(i, needle.size()).compare(needle, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Head parseHead(QByteArrayView head) {
    Head h;
    qsizetype nameEnd = head.indexOf(';');
    if (nameEnd < 0)
        nameEnd = head.size();
    QByteArrayView name = head.first(nameEnd).trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
        name = name.sliced(dot + 1);
    h.prop = propFromName(name);
    if (nameEnd == head.size())
        return h;
    const QByteArrayView params = head.sliced(nameEnd + 1);
    if (h.prop == Prop::Other) {
        // Only whether the value continues after soft line breaks matters here.
        h.quotedPrintable = containsNoCase(params, "QUOTED-PRINTABLE");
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
        const QByteArrayView param = params.sliced(start, i - start).trimmed();
        start = i + 1;
        const qsizetype eq = param.indexOf('=');
        const QByteArrayView key = (eq < 0 ? param : param.first(eq)).trimmed();
        QByteArrayView value = eq < 0 ? QByteArrayView() : param.sliced(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        if (eq < 0) {
            // vCard 2.1 writes bare parameter values: "QUOTED-PRINTABLE", "BASE64", "PREF".
            if (key.compare(QByteArrayView("QUOTED-PRINTABLE"), Qt::CaseInsensitive) == 0 ||
                key.compare(QByteArrayView("BASE64"), Qt::CaseInsensitive) == 0 ||
                key.compare(QByteArrayView("B"), Qt::CaseInsensitive) == 0)
                h.encoding = key.toByteArray().toUpper();
        } else if (key.compare(QByteArrayView("ENCODING"), Qt::CaseInsensitive) == 0) {
            h.encoding = value.toByteArray().toUpper();
        } else if (key.compare(QByteArrayView("CHARSET"), Qt::CaseInsensitive) == 0) {
            h.charset = value.toByteArray().toUpper();
        }
    }
    h.quotedPrintable = h.encoding == "QUOTED-PRINTABLE" || h.encoding == "QP";
    return h;
}

bool isValidUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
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

QString decodeCharset(const QByteArray& bytes, const QByteArray& charset) {
    if (charset.isEmpty() || charset == "UTF-8" || charset == "UTF8") {
        // Without a charset, files from older systems are often in the Windows code page.
        if (charset.isEmpty() && !isValidUtf8(bytes))
            return decodeWindows1252(bytes);
        return QString::fromUtf8(bytes);
    }
    if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "US-ASCII" ||
        charset == "WINDOWS-1252" || charset == "CP1252")
        return decodeWindows1252(bytes);
    gsize written = 0;
    GError* error = nullptr;
    gchar* converted =
        g_convert(bytes.constData(), bytes.size(), "UTF-8", charset.constData(), nullptr, &written, &error);
    if (!converted) {
        g_clear_error(&error);
        return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    }
    QString text = QString::fromUtf8(converted, qsizetype(written));
    g_free(converted);
    return text;
}

// Undoes the backslash escapes of vCard text values. An unknown escape keeps its backslash.
QString unescape(QStringView text) {
    if (!text.contains(QLatin1Char('\\')))
        return text.toString();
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

// Splits a structured value at the semicolons that are not escaped.
QStringList splitStructured(const QString& text) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\')) {
            ++i;
        } else if (text[i] == QLatin1Char(';')) {
            parts.append(unescape(QStringView(text).sliced(start, i - start)));
            start = i + 1;
        }
    }
    parts.append(unescape(QStringView(text).sliced(start)));
    return parts;
}

QString decodeValue(const Head& head, QByteArrayView raw) {
    QByteArray bytes;
    if (head.quotedPrintable)
        bytes = decodeQuotedPrintable(raw);
    else if (head.encoding == "BASE64" || head.encoding == "B")
        bytes = QByteArray::fromBase64(raw.toByteArray());
    else
        bytes = raw.toByteArray();
    return decodeCharset(bytes, head.charset);
}

void addProperty(VCard& card, const Head& head, QByteArrayView raw) {
    const QString text = decodeValue(head, raw);
    if (head.prop == Prop::N) {
        if (!card.n)
            card.n = splitStructured(text);
    } else if (head.prop == Prop::Org) {
        if (!card.org)
            card.org = splitStructured(text);
    } else if (head.prop == Prop::FN) {
        if (!card.fn)
            card.fn = unescape(text);
    } else if (head.prop == Prop::Email) {
        QString email = unescape(text).trimmed();
        if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            email = email.mid(7).trimmed();
        if (!email.isEmpty())
            card.emails.append(email);
    } else if (head.prop == Prop::Kind) {
        card.kind = unescape(text).trimmed().toLower();
    } else if (head.prop == Prop::ShowAs) {
        card.showAs = unescape(text).trimmed().toUpper();
    } else if (head.prop == Prop::EvolutionList) {
        card.evolutionList =
            unescape(text).trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    }
}

bool isMarker(QByteArrayView line, const char* word) {
    if (line.isEmpty() || (line[0] != ' ' && (line[0] | 0x20) != (word[0] | 0x20)))
        return false;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return false;
    return line.first(colon).trimmed().compare(QByteArrayView(word), Qt::CaseInsensitive) == 0 &&
           line.sliced(colon + 1).trimmed().compare(QByteArrayView("VCARD"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> component(const std::optional<QStringList>& list, qsizetype index) {
    if (!list || index >= list->size())
        return std::nullopt;
    const QString v = list->at(index).trimmed();
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

QByteArray toUtf8IfWide(const QByteArray& data) {
    if (data.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(QByteArrayView(data).sliced(2))
            .
            operator QString()
            .toUtf8();
    if (data.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(QByteArrayView(data).sliced(2))
            .
            operator QString()
            .toUtf8();
    return data;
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

std::vector<VCard> readVCards(const QByteArray& input) {
    const QByteArray data = toUtf8IfWide(input);
    QByteArrayView view(data);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    std::vector<VCard> cards;
    LineSplitter lines(view);
    int depth = 0;
    VCard current;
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
            head = parseHead(line.first(colon));
        while (!lines.atEnd()) {
            const QByteArrayView next = lines.peek();
            const bool softBreak = head.quotedPrintable && line.endsWith('=') && line.size() > colon + 1 &&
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
                    head = parseHead(line.first(colon));
            }
        }
        if (isMarker(line, "BEGIN")) {
            if (depth < 64)
                ++depth;
            continue;
        }
        if (isMarker(line, "END")) {
            if (depth == 1) {
                cards.push_back(std::move(current));
                current = VCard();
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
        cards.push_back(std::move(current));
    return cards;
}

bool isPersonCard(const VCard& card) {
    return !card.evolutionList && card.kind != QLatin1String("group");
}

Person personFromVCard(const VCard& card) {
    Person person;
    const std::optional<QString> last = component(card.n, 0);
    const std::optional<QString> first = component(card.n, 1);
    const std::optional<QString> organization = component(card.org, 0);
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
        const QString shown = fn.simplified();
        const QString firstFirst = *first + QLatin1Char(' ') + *last;
        if (shown != firstFirst &&
            (shown == *last + QLatin1Char(' ') + *first || shown == *last + QLatin1String(", ") + *first))
            flags |= kABLastNameFirst;
    }
    person.setFlags(flags);
    person.setEmails(card.emails);
    return person;
}

std::vector<Person> peopleFromVCardData(const QByteArray& data) {
    std::vector<Person> people;
    for (const VCard& card : readVCards(data)) {
        if (isPersonCard(card))
            people.push_back(personFromVCard(card));
    }
    return people;
}

} // namespace carddrop
