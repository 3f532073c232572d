/*
 * Tests the tolerant vCard reader through the contacts file it produces. Each case feeds raw card
 * bytes and compares the UTF-8 lines after the header, so the choice of name, the decoding and the
 * address extraction are checked together. A corpus of real-world files is run again with each
 * line-end style. The last test checks that the export written straight from the bytes matches the
 * export built from the parsed people, and that the card counts agree.
 */
#include "contacts/core/csvexport.h"
#include "contacts/core/vcardreader.h"

#include "platform/atomicfile.h"

#include <gtest/gtest.h>

using namespace carddrop;

namespace {

// The lines of the contacts file (UTF-8, without the header) for vCard data.
QString linesOf(const QByteArray& data, int defaultOrdering = kABFirstNameFirst) {
    // Cuts the header off by its length, so each expected string holds only data lines. The book
    // always counts as answered.
    return csvText(peopleFromVCardData(data), NameOrdering{true, defaultOrdering})
        .mid(int(qstrlen("Name,E-mail Address\n")));
}

QByteArray fixture(const char* name) {
    // EXPECT rather than ASSERT lets the loop go on to the other files when one cannot be read.
    const auto read = platform::readFile(QStringLiteral(ZV_TEST_DATA_DIR "/data/") + QLatin1String(name));
    EXPECT_TRUE(read.ok) << name;
    return read.data;
}

// The same text with every line end replaced by the given one.
QByteArray withLineEnds(const QByteArray& data, const QByteArray& end) {
    // CR LF is replaced before a lone CR, so each CR LF gives one LF rather than two. For example,
    // "\r\r\n" becomes "\r\n" and then "\n\n", and with the end "\r" the text "A\r\nB" becomes
    // "A\rB". A folded line's leading blank survives each step.
    QByteArray lf = data;
    lf.replace("\r\n", "\n");
    lf.replace('\r', '\n');
    lf.replace("\n", end);
    return lf;
}

// Writes each UTF-16 code unit low byte first and adds no byte-order mark, so the caller prepends
// it.
QByteArray utf16le(const char16_t* text) {
    QByteArray out;
    for (; *text; ++text) {
        out.append(char(*text & 0xFF));
        out.append(char(*text >> 8));
    }
    return out;
}

} // namespace

// Every card of these files that holds an address yields each address with its owner's name,
// whatever line ends the file uses (CR LF as written, LF, CR CR LF from a double conversion, CR).
TEST(VCardCorpus, EveryAddressWithTheRightName) {
    struct Case {
        const char* file;
        const char* lines;
    } cases[] = {
        // vCard 2.1 from Android: quoted-printable UTF-8 names with soft line breaks, an address
        // that is itself quoted-printable, a folded base64 photo, cards without any name.
        {"ezvcard_John_Doe_ANDROID.vcf", ",john.doe@company.com\n"
                                         ",jane.doe@company.com\n"
                                         "Ñ Ñ Ñ Ñ Ñ,bob@company.com\n"
                                         "Ñ Ñ Ñ Ñ Ñ,ÑÑÑÑÑÑÑÑÑÑÑÑÑÑ\n"
                                         "ÑÑÑÑ,henry@company.com\n"},
        // vCard 4.0 with TYPE lists and several organizations.
        {"ezvcard_fullcontact.vcf", "FirstName LastName,home@example.com\n"
                                    "FirstName LastName,work@example.com\n"
                                    "FirstName LastName,school@example.com\n"
                                    "FirstName LastName,other@example.com\n"
                                    "FirstName LastName,custom@example.com\n"},
        // vCard 3.0 from Gmail: repeated TYPE parameters and an address in a group (item1.EMAIL).
        {"ezvcard_gmail-single2.vcf", "VCard Test,email@example.com\n"
                                      "VCard Test,homeemail@example.com\n"
                                      "VCard Test,workemail@example.com\n"
                                      "VCard Test,otheremail@example.com\n"
                                      "VCard Test,customcategory@example.com\n"},
        // An empty N with the name only in FN.
        {"kcontacts_vcard1.vcf", "Frank Dawson,Frank_Dawson@Lotus.com\nFrank Dawson,fdawson@earthlink.net\n"},
        {"kcontacts_vcard11.vcf", "Test User,thejoe@abc.com\nTest User,johndoe@abc.com\n"},
        // VERSION written last, LF line ends.
        {"kcontacts_vcard13.vcf", "Test User,thejoe@abc.com\nTest User,johndoe@abc.com\n"},
        {"kcontacts_vcard3_21.vcf", "ian geiser,geiseri@yahoo.com\n"},
        // No personal name at all, only an organization whose name holds an escaped comma.
        {"kcontacts_vcard4.vcf", "\"Ximian, Inc.\",hello@ximian.com\n"},
    };
    for (const Case& c : cases) {
        const QByteArray data = fixture(c.file);
        const QString expected = QString::fromUtf8(c.lines);
        EXPECT_EQ(linesOf(data), expected) << c.file;
        // Each fixture is checked as stored and then with all four line-end styles. On failure the
        // line end is printed in hex, because the four are otherwise invisible.
        for (const char* end : {"\n", "\r\n", "\r\r\n", "\r"})
            EXPECT_EQ(linesOf(withLineEnds(data, end)), expected)
                << c.file << " " << QByteArray(end).toHex().data();
    }
}

// Transfer encoding and charset are undone before the N value is split into names. In the first
// case, a line ending in "=" is a soft break, so "rg" continues the same value instead of starting
// a property. A charset that is not known still lets the value be read, an incomplete UTF-8
// sequence becomes U+FFFD (written as its three UTF-8 bytes), and a byte-order mark, whether UTF-8
// or UTF-16, is detected before parsing.
TEST(VCardReader, EncodingsAndCharsets) {
    struct Case {
        const char* what;
        QByteArray card;
        const char* lines;
    } cases[] = {
        {"quoted-printable Latin-1 with a soft break",
         "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6=\nrg\n"
         "EMAIL;INTERNET:j@x.de\nEND:VCARD\n",
         "Jörg Müller,j@x.de\n"},
        {"bare QUOTED-PRINTABLE parameter, UTF-8 without a charset",
         "BEGIN:VCARD\nVERSION:2.1\nN;QUOTED-PRINTABLE:=C3=85ngstr=C3=B6m;Anders\nEMAIL:a@x.se\nEND:VCARD\n",
         "Anders Ångström,a@x.se\n"},
        {"raw Latin-1 bytes with their charset",
         "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1:Gar\xE7on;Fran\xE7ois\nEMAIL:f@x.fr\nEND:VCARD\n",
         "François Garçon,f@x.fr\n"},
        {"raw Windows bytes without a charset",
         "BEGIN:VCARD\nVERSION:2.1\nN:O\x92"
         "Brien;Se\xE1n\nEMAIL:s@x.ie\nEND:VCARD\n",
         "Seán O’Brien,s@x.ie\n"},
        {"a charset that iconv knows",
         "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=KOI8-R:\xE9\xD7\xC1\xCE\xCF\xD7;\xE9\xD7\xC1\xCE\nEMAIL:i@x."
         "ru\n"
         "END:VCARD\n",
         "Иван Иванов,i@x.ru\n"},
        {"an unknown charset falls back",
         "BEGIN:VCARD\nN;CHARSET=X-NONE:Doe;Jane\nEMAIL:j@x.org\nEND:VCARD\n", "Jane Doe,j@x.org\n"},
        {"invalid UTF-8 after decoding becomes a replacement character",
         "BEGIN:VCARD\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Bad=C3;Jo\nEMAIL:b@x.org\nEND:VCARD\n",
         "Jo Bad\xEF\xBF\xBD,b@x.org\n"},
        {"a base64 encoded address", "BEGIN:VCARD\nFN:B\nEMAIL;ENCODING=b:YkB4Lm9yZw==\nEND:VCARD\n",
         "B,b@x.org\n"},
        {"a UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "BEGIN:VCARD\nFN:Bom\nEMAIL:bom@x.org\nEND:VCARD\n",
         "Bom,bom@x.org\n"},
        {"a UTF-16 file",
         QByteArray("\xFF\xFE", 2) + utf16le(u"BEGIN:VCARD\nFN:Wide\nEMAIL:w@x.org\nEND:VCARD\n"),
         "Wide,w@x.org\n"},
    };
    // Each case is a whole card, or text around one. The case name is printed on failure.
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.card), QString::fromUtf8(c.lines)) << c.what;
}

// A continuation line starting with a blank or a tab has that one character removed ("Ja" + "ne").
// "\," and "\n" escapes are undone, and a mailto: prefix is dropped. A quoted parameter may hold
// ":" and ";" without ending the parameter list, and empty or blank EMAIL values give no line.
TEST(VCardReader, LinesAndProperties) {
    struct Case {
        const char* what;
        QByteArray card;
        const char* lines;
    } cases[] = {
        {"folded lines and escapes",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe\\, Jr.;Ja\r\n ne\r\nEMAIL:j\r\n\tane@x.org\r\nEND:VCARD\r\n",
         "\"Jane Doe, Jr.\",jane@x.org\n"},
        {"a line break inside a name", "BEGIN:VCARD\nN:Two\\nLines;Ann\nEMAIL:a@x.org\nEND:VCARD\n",
         "\"Ann Two\nLines\",a@x.org\n"},
        {"TYPE written several ways, names in any case, groups",
         "BEGIN:VCARD\nVERSION:3.0\nFN:T\nEMAIL;TYPE=\"work,internet\":1@x.org\nemail;type=pref;type="
         "internet:2@x.org\n"
         "EMAIL;INTERNET;PREF:3@x.org\nitem2.EMAIL;PREF=1:4@x.org\nEMAIL;VALUE=uri:mailto:5@x.org\n"
         "EMAIL;X-PARAM=\"a:b;c\":6@x.org\nEND:VCARD\n",
         "T,1@x.org\nT,2@x.org\nT,3@x.org\nT,4@x.org\nT,5@x.org\nT,6@x.org\n"},
        {"empty addresses are no addresses", "BEGIN:VCARD\nFN:E\nEMAIL:\nEMAIL: \nEMAIL:e@x.org\nEND:VCARD\n",
         "E,e@x.org\n"},
        {"an unfolded base64 photo followed by a blank line",
         "BEGIN:VCARD\nVERSION:2.1\nN:Doe;John\nPHOTO;ENCODING=BASE64:/9j/"
         "4QFaRXhpZgAASUkqAAgAAAAAA\n\nEMAIL:jd@x.org\n"
         "END:VCARD\n",
         "John Doe,jd@x.org\n"},
        {"a stray soft break at the end of a card does not swallow END",
         "BEGIN:VCARD\nN;ENCODING=QUOTED-PRINTABLE:Q;P=\nEND:VCARD\nBEGIN:VCARD\nFN:Next\nEMAIL:n@x.org\nEND:"
         "VCARD\n",
         "Next,n@x.org\n"},
        {"a card that is not ended", "BEGIN:VCARD\nFN:Open\nEMAIL:o@x.org\n", "Open,o@x.org\n"},
        {"an embedded agent card is not a card of its own",
         "BEGIN:VCARD\nVERSION:2.1\nN:Boss;Big\nAGENT:\nBEGIN:VCARD\nN:Agent;Secret\nEMAIL:agent@x.org\nEND:"
         "VCARD\n"
         "EMAIL:boss@x.org\nEND:VCARD\n",
         "Big Boss,boss@x.org\n"},
        {"text outside cards is ignored",
         "junk\nEMAIL:nobody@x.org\nBEGIN:VCARD\nFN:In\nEMAIL:in@x.org\nEND:VCARD\nmore", "In,in@x.org\n"},
        {"markers in lower case with blanks", "begin:vcard\nFN:Low\nEMAIL:l@x.org\nend: vCard \n",
         "Low,l@x.org\n"},
    };
    // A blank line ends an unfolded base64 photo. A soft break at the end of a card does not pull
    // END into the value, so the next card is still read. A card that is never ended still counts
    // at the end of the data. An AGENT's nested card gives no line of its own and does not lend
    // its address to the outer card. Text outside cards is ignored even when it looks like a
    // property.
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.card), QString::fromUtf8(c.lines)) << c.what;
}

// KIND:org or X-ABShowAs:COMPANY makes a company row. It shows ORG's first part (Acme of
// "Acme;Sales"), even over a person's N, and an empty column when there is no ORG. Group and list
// cards give no line. An FN that puts the last name first, like "Mustermann\, Heiko" or "Yamada
// Taro", makes that record last name first under a first-name-first book.
TEST(VCardReader, CompaniesGroupsAndNameOrdering) {
    struct Case {
        const char* what;
        QByteArray card;
        const char* lines;
        // The default lets most cases leave the ordering out. Only the cases that test the book's
        // ordering set it.
        int defaultOrdering = kABFirstNameFirst;
    } cases[] = {
        {"KIND:org",
         "BEGIN:VCARD\nVERSION:4.0\nKIND:org\nFN:Acme\nN:Roe;Rich\nORG:Acme;Sales\nEMAIL:a@acme.example\n"
         "END:VCARD\n",
         "Acme,a@acme.example\n"},
        {"X-ABShowAs:COMPANY with a person's name",
         "BEGIN:VCARD\nVERSION:3.0\nN:Roe;Rich\nFN:Rich "
         "Roe\nORG:Acme\nX-ABShowAs:COMPANY\nEMAIL:a@acme.example\n"
         "END:VCARD\n",
         "Acme,a@acme.example\n"},
        {"a company without its organization",
         "BEGIN:VCARD\nKIND:org\nFN:Nameless\nEMAIL:n@x.org\nEND:VCARD\n", ",n@x.org\n"},
        {"an empty FN with only ORG",
         "BEGIN:VCARD\nVERSION:3.0\nFN:\nN:;;;;\nORG:Only Org\nEMAIL:o@x.org\nEND:VCARD\n",
         "Only Org,o@x.org\n"},
        {"FN equal to ORG and no N",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Bike Shop\nORG:Bike Shop\nEMAIL:b@x.org\nEND:VCARD\n",
         "Bike Shop,b@x.org\n"},
        {"a person at an organization",
         "BEGIN:VCARD\nFN:Ann Bee\nN:Bee;Ann\nORG:Hive\nEMAIL:ann@x.org\nEND:VCARD\n", "Ann Bee,ann@x.org\n"},
        {"groups and lists are not people",
         "BEGIN:VCARD\nVERSION:4.0\nKIND:group\nFN:Team\nEMAIL:team@x.org\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:3.0\nX-ADDRESSBOOKSERVER-KIND:group\nFN:Club\nEMAIL:club@x.org\nEND:VCARD\n"
         "BEGIN:VCARD\nVERSION:3.0\nX-EVOLUTION-LIST:TRUE\nFN:List\nEMAIL:member@x.org\nEND:VCARD\n",
         ""},
        {"the book's default ordering", "BEGIN:VCARD\nFN:Jane Doe\nN:Doe;Jane\nEMAIL:j@x.org\nEND:VCARD\n",
         "Doe Jane,j@x.org\n", kABLastNameFirst},
        {"a card showing the last name first keeps it",
         "BEGIN:VCARD\nFN:Mustermann\\, Heiko\nN:Mustermann;Heiko\nEMAIL:h@x.de\nEND:VCARD\n"
         "BEGIN:VCARD\nFN:Yamada Taro\nN:Yamada;Taro\nEMAIL:t@x.jp\nEND:VCARD\n",
         "Mustermann Heiko,h@x.de\nYamada Taro,t@x.jp\n"},
        {"the name alone when one part is missing", "BEGIN:VCARD\nN:;Cher;;;\nEMAIL:c@x.org\nEND:VCARD\n",
         "Cher,c@x.org\n", kABLastNameFirst},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesOf(c.card, c.defaultOrdering), QString::fromUtf8(c.lines)) << c.what;
}

// Hex digits are decoded in either case. "=" followed by anything other than two hex digits,
// including a lone "=" at the end, is kept as written.
TEST(VCardReader, QuotedPrintable) {
    EXPECT_EQ(decodeQuotedPrintable("a=3Db=3db"), QByteArray("a=b=b"));
    EXPECT_EQ(decodeQuotedPrintable("keep=ZZ=4"), QByteArray("keep=ZZ=4"));
    EXPECT_EQ(decodeQuotedPrintable("="), QByteArray("="));
}

// The export writes plain cards straight from their bytes and reads a large book in pieces on
// several threads; both must give the bytes of the person records' file, whatever the cards hold.
TEST(VCardExport, StraightFromTheBytesAsFromThePeople) {
    // Collects the corpus files and then hand-written cards with odd blanks, quotes and commas.
    // They include a mailto: with spaces, an upper-case KIND, a group, a Latin-1 charset,
    // byte-order marks inside name parts and a quoted-printable address, each a point where
    // writing straight from the bytes must still match the full reader.
    QByteArray tricky;
    for (const char* name : {"ezvcard_John_Doe_ANDROID.vcf", "ezvcard_fullcontact.vcf",
                             "ezvcard_gmail-single2.vcf", "kcontacts_vcard1.vcf", "kcontacts_vcard11.vcf",
                             "kcontacts_vcard13.vcf", "kcontacts_vcard3_21.vcf", "kcontacts_vcard4.vcf"})
        tricky += fixture(name);
    tricky += "BEGIN:VCARD\r\nN: Doe ;\xC2\xA0Jane\xE2\x80\x83;\r\nFN:Doe  Jane\r\nEMAIL: MAILTO: jd@x.org "
              "\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nN:Doe;Jane\r\nFN:Doe, "
              "Jane\r\nEMAIL:a@x.org\r\nEMAIL:\"quoted\",@x.org\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nN:Ωmega;Zoë 😀\r\nORG:\"Q\" Ltd\r\nKIND:ORG\r\nEMAIL:z@x.org\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nFN:Acme\r\nORG:Acme;Sales\r\nEMAIL:info@acme.example\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nKIND:group\r\nEMAIL:group@x.org\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen\r\nEMAIL:j@x.de\r\nEND:VCARD\r\n"
              "BEGIN:VCARD\r\nN:\xEF\xBB\xBF"
              "Doe;\xEF\xBB\xBFJane\r\nEMAIL;ENCODING=QUOTED-PRINTABLE:a=40x.org\r\nEND:VCARD\r\n";
    // A large book whose cards are cut into pieces, with a card that holds a nested card (a vCard
    // 2.1 AGENT) where a cut may fall, and one left open at the end.
    QByteArray large;
    // Grows the book until it reaches 256 KiB. Every even card carries nested card text, so cuts
    // between pieces can fall inside it.
    for (int i = 0; large.size() < 256 * 1024; ++i) {
        large += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe" + QByteArray::number(i) + ";Jane\r\nFN:Jane Doe" +
                 QByteArray::number(i) + "\r\nEMAIL:j" + QByteArray::number(i) + "@x.org\r\n";
        if (i % 2 == 0)
            large +=
                "AGENT:\r\nBEGIN:VCARD\r\nEMAIL:agent@x.org\r\nEND:VCARD\r\nBEGIN:VCARD\r\nEND:VCARD\r\n";
        large += "NOTE:a long note that makes the book large enough to be read in pieces, folded\r\n "
                 "onto a second line\r\nEND:VCARD\r\n";
    }
    // The last card is never ended, as in the "card that is not ended" case, and must still be
    // counted and written.
    large += "BEGIN:VCARD\r\nFN:Open\r\nEMAIL:open@x.org\r\n";

    // Four data sets, two encodings and two orderings make sixteen comparisons. The LF copies
    // check that line ends do not change what is written.
    for (const QByteArray& data : {tricky, withLineEnds(tricky, "\n"), large, withLineEnds(large, "\n")}) {
        for (const TextEncoding encoding : {TextEncoding::Latin1, TextEncoding::Utf8}) {
            for (const int ordering : {int(kABFirstNameFirst), int(kABLastNameFirst)}) {
                const NameOrdering book{true, ordering};
                QByteArray direct(kCsvHeader);
                const qsizetype cards = appendCsvLines(direct, data, book, encoding, 16 * 1024);
                // The count must equal readVCards' count of cards, people or not. loadVCardPaths
                // uses this count to tell a named file with no card from one whose cards were all
                // groups.
                EXPECT_EQ(cards, qsizetype(readVCards(data).size()));
                EXPECT_EQ(direct,
                          csvFormatDatabaseForPersonEnumerator(peopleFromVCardData(data), book, encoding));
            }
        }
    }
}
