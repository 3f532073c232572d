/*
 * Builds the contacts CSV file. csvText makes the whole text as a QString for encodeText to turn
 * into bytes, while csvFormatDatabaseForPersonEnumerator writes each person's lines straight into
 * a QByteArray through appendPersonLines, appendField and appendEncoded. Both skip people without
 * e-mail addresses and write one line per address, repeating the owner's name. Quoting comes from
 * platform::delimitedField with a comma delimiter; the byte path calls it only for values that
 * needsQuotes flags.
 */
#include "contacts/core/csvexport.h"

#include "platform/delimitedtext.h"

namespace carddrop {

// Names are trimmed and lowercased first, so " UTF-8 " gives Utf8; an unknown name gives nullopt
// for the caller to report.
std::optional<TextEncoding> encodingFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("latin1") || n == QLatin1String("latin-1") || n == QLatin1String("iso-8859-1"))
        return TextEncoding::Latin1;
    if (n == QLatin1String("utf8") || n == QLatin1String("utf-8"))
        return TextEncoding::Utf8;
    return std::nullopt;
}

// Anything but Utf8 is named "latin1", a name encodingFromName accepts.
QString encodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? QStringLiteral("utf8") : QStringLiteral("latin1");
}

// An absent value gives an empty field, so a nameless person's line starts with a comma.
QString csvField(const std::optional<QString>& value) {
    return value ? platform::delimitedField(*value, QLatin1Char(',')) : QString();
}

// A company is written under its company name even when it has a personal name; either may be
// nullopt.
std::optional<QString> exportName(const Person& person, const NameOrdering& book) {
    return person.isCompany() ? person.companyName() : person.fullName(book);
}

QString csvText(const std::vector<Person>& people, const NameOrdering& book) {
    QString text = QStringLiteral("Name,E-mail Address\n");
    for (const Person& person : people) {
        // allValues supplies the e-mail addresses; a person with none writes no line.
        const QStringList& emails = person.allValues();
        if (emails.isEmpty())
            continue;
        // The name is quoted once and reused on each address line.
        const QString name = csvField(exportName(person, book));
        for (const QString& email : emails) {
            text += name;
            text += QLatin1Char(',');
            text += csvField(email);
            text += QLatin1Char('\n');
        }
    }
    return text;
}

namespace {

// Appends text in the file's encoding. For Latin-1, each character (a surrogate pair is one) that
// Latin-1 cannot hold becomes "?".
void appendEncoded(QByteArray& out, QStringView text, TextEncoding encoding) {
    // out grows by one byte per UTF-16 unit up front; each path below truncates or replaces what
    // it does not use.
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char* p = out.data() + at;
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    if (encoding == TextEncoding::Utf8) {
        // Plain ASCII is copied; anything else goes through Qt's UTF-8 encoder.
        for (qsizetype i = 0; i < n; ++i) {
            // On the first non-ASCII unit the bytes copied so far are dropped and the whole text
            // is re-encoded by toUtf8, since UTF-8 can need several bytes per unit.
            if (u[i] >= 0x80) {
                out.truncate(at);
                out.append(text.toUtf8());
                return;
            }
            p[i] = char(u[i]);
        }
        return;
    }
    char* const start = p;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x100) {
            *p++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
            ++i;
        *p++ = '?';
    }
    // At most one byte is written per unit, so the result fits in the space grown above and the
    // rest is cut off.
    out.truncate(at + (p - start));
}

// These are the characters that make a value need quoting; a field without them is appended
// without going through csvField.
bool needsQuotes(QStringView v) {
    for (QChar c : v) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    }
    return false;
}

void appendField(QByteArray& out, const QString& value, TextEncoding encoding) {
    if (needsQuotes(value))
        appendEncoded(out, csvField(value), encoding);
    else
        appendEncoded(out, value, encoding);
}

} // namespace

// UTF-8 is encoded in one call; only Latin-1 needs the per-character "?" replacement.
QByteArray encodeText(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QByteArray out;
    appendEncoded(out, text, encoding);
    return out;
}

void appendPersonLines(QByteArray& out, const Person& person, const NameOrdering& book,
                       TextEncoding encoding) {
    const QStringList& emails = person.allValues();
    if (emails.isEmpty())
        return;
    // The name field and its comma are written once; the bytes from nameStart to nameEnd are
    // copied before each further address, so two addresses give "Ann Lee,a@x\nAnn Lee,b@x\n".
    const qsizetype nameStart = out.size();
    if (const std::optional<QString> n = exportName(person, book))
        appendField(out, *n, encoding);
    out.append(',');
    const qsizetype nameEnd = out.size();
    for (qsizetype i = 0; i < emails.size(); ++i) {
        if (i > 0)
            out.append(QByteArrayView(out.constData() + nameStart, nameEnd - nameStart).toByteArray());
        appendField(out, emails[i], encoding);
        out.append('\n');
    }
}

QByteArray csvFormatDatabaseForPersonEnumerator(const std::vector<Person>& people, const NameOrdering& book,
                                                TextEncoding encoding) {
    // The bytes are written as they go (csvText and encodeText give the same bytes in two steps).
    QByteArray out(kCsvHeader);
    // 64 bytes per person only sizes the reserve; the array grows past it as needed.
    out.reserve(qsizetype(people.size()) * 64);
    for (const Person& person : people)
        appendPersonLines(out, person, book, encoding);
    return out;
}

} // namespace carddrop
