// The contacts file: a header line "Name,E-mail Address" and one line per e-mail address with
// the name of its owner, LF line ends, no byte-order mark. Latin-1 by default, where a character
// Latin-1 cannot hold becomes "?"; UTF-8 on request.
#pragma once

#include "contacts/core/person.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace carddrop {

enum class TextEncoding { Latin1, Utf8 };

// "latin1" or "utf8" (also "iso-8859-1", "utf-8", any case); nullopt for anything else.
std::optional<TextEncoding> encodingFromName(const QString& name);
QString encodingName(TextEncoding encoding);

// One field of a line: an absent value is empty; a value holding a comma, a double quote or a
// line break is put in double quotes with each double quote doubled; anything else is written
// as it stands.
QString csvField(const std::optional<QString>& value);

// The name written for a person: the organization for a company, the full name otherwise.
std::optional<QString> exportName(const Person& person, const NameOrdering& book);

// The file text for the records in the order given.
QString csvText(const std::vector<Person>& people, const NameOrdering& book);

// Encodes the text; for Latin-1, each character (not each UTF-16 unit) outside it becomes "?".
QByteArray encodeText(const QString& text, TextEncoding encoding);

// The first line of the file.
inline constexpr char kCsvHeader[] = "Name,E-mail Address\n";

// Appends the lines of one person (one per e-mail address) in the file's encoding.
void appendPersonLines(QByteArray& out, const Person& person, const NameOrdering& book,
                       TextEncoding encoding);

// The file bytes for the records in the order given.
QByteArray csvFormatDatabaseForPersonEnumerator(const std::vector<Person>& people, const NameOrdering& book,
                                                TextEncoding encoding = TextEncoding::Latin1);

} // namespace carddrop
