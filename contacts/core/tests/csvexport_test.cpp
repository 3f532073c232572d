/*
 * Tests that turn person records into the contacts file. They check how fullName picks between the
 * record's ordering bits and the book's default, one line per address under a fixed header, the
 * organization on company rows, CSV quoting, the rule that only absent values are empty, and the
 * two text encodings. The helpers build each Person through its setters and export with a book
 * that always counts as answered, so each case changes only the flags, names and addresses it
 * tests.
 */
#include "contacts/core/csvexport.h"

#include <gtest/gtest.h>

using namespace carddrop;

namespace {

// Wraps a UTF-8 literal as a present value. s("") is a present empty name and std::nullopt an
// absent one, and the export treats the two differently.
std::optional<QString> s(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Flags default to 0, which means shown as a person with no ordering of its own. The organization
// defaults to absent.
Person person(std::optional<QString> first, std::optional<QString> last, QStringList emails, int flags = 0,
              std::optional<QString> org = std::nullopt) {
    Person p;
    p.setFirstName(std::move(first));
    p.setLastName(std::move(last));
    p.setCompanyName(std::move(org));
    p.setFlags(flags);
    p.setEmails(std::move(emails));
    return p;
}

// Uses the export's default encoding, which the Latin-1 test below shows to be Latin-1.
QByteArray latin1(const std::vector<Person>& people, int defaultOrdering = kABFirstNameFirst) {
    return csvFormatDatabaseForPersonEnumerator(people, NameOrdering{true, defaultOrdering});
}

} // namespace

// Bits set in the record's ordering win over the book. For example, 0x18 keeps both 0x10 and 0x08
// set and reads as first name first even though the book says last name first, so an unrecognized
// value does not fall back to the book.
TEST(FullName, OrderingComesFromTheRecordThenTheBook) {
    struct Case {
        int flags;
        NameOrdering book;
        const char* expected;
    } cases[] = {
        {0, {true, kABFirstNameFirst}, "Ada Lovelace"},
        {0, {true, kABLastNameFirst}, "Lovelace Ada"},
        {kABLastNameFirst, {true, kABFirstNameFirst}, "Lovelace Ada"},
        {kABFirstNameFirst, {true, kABLastNameFirst}, "Ada Lovelace"},
        // The company bit does not disturb the ordering bits.
        {kABLastNameFirst | kABShowAsCompany, {true, kABFirstNameFirst}, "Lovelace Ada"},
        // A book that does not answer the default-ordering request means first name first,
        // whatever the record asks.
        {kABLastNameFirst, {false, kABLastNameFirst}, "Ada Lovelace"},
        // Ordering values other than last name first read as first name first.
        {0x08, {true, kABFirstNameFirst}, "Ada Lovelace"},
        {0x18, {true, kABLastNameFirst}, "Ada Lovelace"},
    };
    // Every case uses the same two names. The flags are streamed on failure to show which case
    // broke.
    for (const Case& c : cases) {
        const Person p = person(s("Ada"), s("Lovelace"), {}, c.flags);
        EXPECT_EQ(p.fullName(c.book), QString::fromUtf8(c.expected)) << c.flags;
    }
}

// Even with last name first, a name that stands alone gets no blank before or after it, and two
// absent names give an absent full name.
TEST(FullName, OneNameAloneHasNoBlank) {
    const NameOrdering lastFirst{true, kABLastNameFirst};
    EXPECT_EQ(person(std::nullopt, s("Hopper"), {}).fullName(lastFirst), QStringLiteral("Hopper"));
    EXPECT_EQ(person(s("Grace"), std::nullopt, {}).fullName(lastFirst), QStringLiteral("Grace"));
    EXPECT_FALSE(person(std::nullopt, std::nullopt, {}).fullName(lastFirst).has_value());
}

// Addresses come out in stored order, so b@ comes before a@. A record without addresses writes no
// line, and an absent first name drops the blank, giving "Last" and not " Last".
TEST(CsvFile, OneLinePerAddressInStoredOrderWithTheHeaderFirst) {
    const QByteArray file =
        latin1({person(s("F"), s("L"), {"b@x.org", "a@x.org"}), person(s("No"), s("Mail"), {}),
                person(std::nullopt, s("Last"), {"last@x.org"})});
    EXPECT_EQ(file, QByteArray("Name,E-mail Address\nF L,b@x.org\nF L,a@x.org\nLast,last@x.org\n"));
}

// The header is written even when no line follows it, including when records exist but none has an
// address.
TEST(CsvFile, AnEmptyBookGivesTheHeaderAlone) {
    EXPECT_EQ(latin1({}), QByteArray("Name,E-mail Address\n"));
    EXPECT_EQ(latin1({person(s("A"), s("B"), {})}), QByteArray("Name,E-mail Address\n"));
}

// With the company bit set, the name column holds the organization, and it is left empty when the
// organization is absent instead of using the person's name. An organization without the bit is
// ignored.
TEST(CsvFile, CompaniesGiveTheirOrganization) {
    const QByteArray file =
        latin1({person(s("Ada"), s("Lovelace"), {"info@acme.example"}, kABShowAsCompany, s("Acme")),
                person(s("Ada"), s("Lovelace"), {"no-org@acme.example"}, kABShowAsCompany),
                person(s("Ada"), s("Lovelace"), {"ada@acme.example"}, 0, s("Acme"))});
    EXPECT_EQ(file, QByteArray("Name,E-mail Address\nAcme,info@acme.example\n,no-org@acme.example\n"
                               "Ada Lovelace,ada@acme.example\n"));
}

// A field is put in double quotes when it holds a comma, a double quote, LF or CR, and inner
// quotes are doubled. The address column follows the same rule.
TEST(CsvFile, FieldsWithCommasQuotesOrLineBreaksAreQuoted) {
    struct Case {
        const char* last;
        const char* email;
        const char* line;
    } cases[] = {
        {"Doe, Jr.", "j@x.org", "\"Jane Doe, Jr.\",j@x.org"},
        {R"(O"Neil)", "j@x.org", R"("Jane O""Neil",j@x.org)"},
        {"Two\nLines", "j@x.org", "\"Jane Two\nLines\",j@x.org"},
        {"Carriage\rReturn", "j@x.org", "\"Jane Carriage\rReturn\",j@x.org"},
        {"Plain", R"(odd,"address"@x.org)", R"(Jane Plain,"odd,""address""@x.org")"},
        // Other characters CSV readers treat specially elsewhere stay as they are.
        {"Semi;colon 'quote'", "j@x.org", "Jane Semi;colon 'quote',j@x.org"},
    };
    // The default first-name-first ordering puts each tested last name after "Jane ".
    for (const Case& c : cases) {
        const QByteArray file = latin1({person(s("Jane"), s(c.last), {QString::fromUtf8(c.email)})});
        EXPECT_EQ(file, QByteArray("Name,E-mail Address\n") + c.line + "\n") << c.last;
    }
}

// The third record shows that an empty first name still counts as present: the blank separator
// stays, giving " Empty".
TEST(CsvFile, OnlyAbsentValuesBecomeEmpty) {
    // A name that really holds "(null)" keeps it; only a missing value leaves the column empty.
    const QByteArray file =
        latin1({person(s("(null)"), s("Null"), {"(null)@x.org"}),
                person(std::nullopt, std::nullopt, {"anon@x.org"}), person(s(""), s("Empty"), {"e@x.org"})});
    EXPECT_EQ(file,
              QByteArray("Name,E-mail Address\n(null) Null,(null)@x.org\n,anon@x.org\n Empty,e@x.org\n"));
}

// In Latin-1, each character outside Latin-1 becomes one question mark, the emoji included.
// NameOrdering{} is an answered book with first name first.
TEST(CsvFile, Latin1WithQuestionMarksAndUtf8OnRequest) {
    const std::vector<Person> people{person(s("Zoë"), s("Ωmega 😀"), {"zoë@x.org"})};
    EXPECT_EQ(latin1(people), QByteArray("Name,E-mail Address\nZo\xEB ?mega ?,zo\xEB@x.org\n"));
    EXPECT_EQ(csvFormatDatabaseForPersonEnumerator(people, NameOrdering{}, TextEncoding::Utf8),
              QByteArray("Name,E-mail Address\nZoë Ωmega 😀,zoë@x.org\n"));
}

// Several spellings map to each encoding. An unknown name gives nullopt rather than a default.
TEST(CsvFile, EncodingNames) {
    EXPECT_EQ(encodingFromName("latin1"), TextEncoding::Latin1);
    EXPECT_EQ(encodingFromName("ISO-8859-1"), TextEncoding::Latin1);
    EXPECT_EQ(encodingFromName("UTF-8"), TextEncoding::Utf8);
    EXPECT_EQ(encodingFromName("utf8"), TextEncoding::Utf8);
    EXPECT_FALSE(encodingFromName("ebcdic").has_value());
}
