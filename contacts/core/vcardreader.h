// A tolerant reader of vCard files (versions 2.1, 3.0 and 4.0) that keeps only what the export
// uses. Real files mix line ends (LF, CR LF, CR CR LF, CR), fold lines, break quoted-printable
// values with soft line breaks, name a CHARSET or none, put properties in groups ("item1.EMAIL")
// and embed large base64 photos; all of that is read here. Any bytes are accepted: what cannot
// be read is skipped, and the work is linear in the input.
#pragma once

#include "contacts/core/csvexport.h"
#include "contacts/core/person.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace carddrop {

// The values of one card that the export looks at, decoded to text. Only what the export uses is
// decoded: of N the family and given names, of ORG the organization; a component that is empty
// (after trimming) is absent, as is one of a property the card does not have. The first N, FN and
// ORG of a card count.
struct VCard {
    std::optional<QString> familyName;   // N, first component
    std::optional<QString> givenName;    // N, second component
    std::optional<QString> fn;           // FN whole
    std::optional<QString> organization; // ORG, first component
    QStringList emails;                  // in the order of the file
    QString kind;                        // KIND or X-ADDRESSBOOKSERVER-KIND, lower case
    QString showAs;                      // X-ABShowAs, upper case
    bool evolutionList = false;          // X-EVOLUTION-LIST:TRUE, a contact list rather than a person
};

// The cards of a file, in order, read in one pass over the bytes (which may be a mapped file):
// line ends are found and folded lines joined as the pass goes, and only the properties above are
// decoded. A card missing its END line at the end of the data still counts; cards nested inside a
// card (a vCard 2.1 AGENT) are not read as cards of their own.
std::vector<VCard> readVCards(QByteArrayView data);

// The same pass, handing each card over as it ends, so a large file needs no list of them.
void forEachVCard(QByteArrayView data, const std::function<void(VCard&&)>& take);

// Appends the contacts file's lines for the person cards of data (no header), the same bytes as
// the file of their person records; answers the number of cards read. A card whose values are
// plain UTF-8 is written from its bytes without decoding it, which is what makes a large
// export quick; a text of several times pieceBytes is read in pieces on several threads.
qsizetype appendCsvLines(QByteArray& out, QByteArrayView data, const NameOrdering& book,
                         TextEncoding encoding, qsizetype pieceBytes = 4 * 1024 * 1024);

// Whether a card stands for a person or a company rather than a group or a list.
bool isPersonCard(const VCard& card);

// The person record a card maps to:
// - first and last name from N; an empty component is absent;
// - a card without either name uses its formatted name (FN) whole as the first name, so the name
//   is written as the card shows it;
// - a company is a card marked KIND:org or X-ABShowAs:COMPANY, or a card with an organization
//   and no personal name (no N names, and FN empty or the organization's name);
// - a card whose FN shows the last name first ("Doe John", "Doe, John") asks for last name
//   first; other cards leave the ordering to the book.
Person personFromVCard(const VCard& card);

// The person records of a file's data (groups and lists left out).
std::vector<Person> peopleFromVCardData(QByteArrayView data);

// Decodes quoted-printable text; "=" followed by anything but two hex digits is kept as is.
QByteArray decodeQuotedPrintable(QByteArrayView in);

} // namespace carddrop
