#include "contacts/core/csvexport.h"

#include "platform/delimitedtext.h"

namespace carddrop {

std::optional<TextEncoding> encodingFromName(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("latin1") || n == QLatin1String("latin-1") || n == QLatin1String("iso-8859-1"))
        return TextEncoding::Latin1;
    if (n == QLatin1String("utf8") || n == QLatin1String("utf-8"))
        return TextEncoding::Utf8;
    return std::nullopt;
}

QString encodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? QStringLiteral("utf8") : QStringLiteral("latin1");
}

QString csvField(const std::optional<QString>& value) {
    return value ? platform::delimitedField(*value, QLatin1Char(',')) : QString();
}

std::optional<QString> exportName(const Person& person, const NameOrdering& book) {
    return person.isCompany() ? person.companyName() : person.fullName(book);
}

QString csvText(const std::vector<Person>& people, const NameOrdering& book) {
    QString text = QStringLiteral("Name,E-mail Address\n");
    for (const Person& person : people) {
        const QStringList& emails = person.allValues();
        if (emails.isEmpty())
            continue;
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

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x100) {
            out.append(char(u));
        } else {
            // A pair of surrogates is one character and gets one question mark.
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            out.append('?');
        }
    }
    return out;
}

QByteArray csvFormatDatabaseForPersonEnumerator(const std::vector<Person>& people, const NameOrdering& book,
                                                TextEncoding encoding) {
    return encodeText(csvText(people, book), encoding);
}

} // namespace carddrop
