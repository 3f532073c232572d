#include "vcardreader.h"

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

// The part of a content line before the value: "[group.]name *(;param)".
struct Head {
    QByteArray name; // upper case, without its group
    QByteArray encoding;
    QByteArray charset;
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

Head parseHead(QByteArrayView head) {
    Head h;
    // Parameters are separated by semicolons outside quotes.
    QList<QByteArrayView> parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"') {
            quoted = !quoted;
        } else if (i == head.size() || (head[i] == ';' && !quoted)) {
            parts.append(head.sliced(start, i - start));
            start = i + 1;
        }
    }
    QByteArrayView name = parts.isEmpty() ? QByteArrayView() : parts.first().trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
        name = name.sliced(dot + 1);
    h.name = name.toByteArray().toUpper();
    for (qsizetype p = 1; p < parts.size(); ++p) {
        const QByteArrayView param = parts[p].trimmed();
        const qsizetype eq = param.indexOf('=');
        QByteArray key = (eq < 0 ? param : param.first(eq)).trimmed().toByteArray().toUpper();
        QByteArray value = eq < 0 ? QByteArray() : param.sliced(eq + 1).trimmed().toByteArray();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        value = value.toUpper();
        if (eq < 0) {
            // vCard 2.1 writes bare parameter values: "QUOTED-PRINTABLE", "BASE64", "PREF".
            if (key == "QUOTED-PRINTABLE" || key == "BASE64" || key == "B")
                h.encoding = key;
        } else if (key == "ENCODING") {
            h.encoding = value;
        } else if (key == "CHARSET") {
            h.charset = value;
        }
    }
    h.quotedPrintable = h.encoding == "QUOTED-PRINTABLE" || h.encoding == "QP";
    return h;
}

bool isWanted(const QByteArray& name) {
    return name == "N" || name == "FN" || name == "ORG" || name == "EMAIL" || name == "KIND" ||
           name == "X-ADDRESSBOOKSERVER-KIND" || name == "X-ABSHOWAS" || name == "X-EVOLUTION-LIST";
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
    if (head.name == "N") {
        if (!card.n)
            card.n = splitStructured(text);
    } else if (head.name == "ORG") {
        if (!card.org)
            card.org = splitStructured(text);
    } else if (head.name == "FN") {
        if (!card.fn)
            card.fn = unescape(text);
    } else if (head.name == "EMAIL") {
        QString email = unescape(text).trimmed();
        if (email.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            email = email.mid(7).trimmed();
        if (!email.isEmpty())
            card.emails.append(email);
    } else if (head.name == "KIND" || head.name == "X-ADDRESSBOOKSERVER-KIND") {
        card.kind = unescape(text).trimmed().toLower();
    } else if (head.name == "X-ABSHOWAS") {
        card.showAs = unescape(text).trimmed().toUpper();
    } else if (head.name == "X-EVOLUTION-LIST") {
        card.evolutionList =
            unescape(text).trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    }
}

bool isMarker(QByteArrayView line, const char* word) {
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
    QByteArray logical;
    while (!lines.atEnd()) {
        const QByteArrayView first = lines.next();
        logical.clear();
        logical.append(first);
        // Content lines are folded onto lines that begin with a blank. Quoted-printable values
        // also continue on the next line after a soft line break ("=" at the end); a writer that
        // ends a value with a stray "=" does not get the card's END line joined to it.
        qsizetype colon = headEnd(logical);
        Head head;
        if (colon >= 0)
            head = parseHead(QByteArrayView(logical).first(colon));
        while (!lines.atEnd()) {
            const QByteArrayView next = lines.peek();
            if (head.quotedPrintable && logical.endsWith('=') && logical.size() > colon + 1 &&
                !isMarker(next, "END") && !isMarker(next, "BEGIN")) {
                logical.chop(1);
                logical.append(next);
            } else if (!next.isEmpty() && isFoldSpace(next[0])) {
                logical.append(next.sliced(1));
            } else {
                break;
            }
            lines.next();
            if (colon < 0) {
                colon = headEnd(logical);
                if (colon >= 0)
                    head = parseHead(QByteArrayView(logical).first(colon));
            }
        }
        const QByteArrayView line(logical);
        if (isMarker(line, "BEGIN")) {
            if (depth == 0)
                current = VCard();
            if (depth < 64)
                ++depth;
            continue;
        }
        if (isMarker(line, "END")) {
            if (depth == 1)
                cards.push_back(std::move(current));
            if (depth > 0)
                --depth;
            continue;
        }
        if (depth != 1 || colon < 0)
            continue;
        if (isWanted(head.name))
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
