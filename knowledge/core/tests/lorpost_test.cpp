/*
 * Tests how a Lorpost is written as XML, read back by LorpostCollection, dated from its identifier
 * and matched by a search. The helpers build a post from fields and an optional identifier. They
 * can wrap written post text in the file envelope and read it as UTF-16 big-endian bytes, or wrap
 * raw field markup so the reader can be fed text the writer would not produce. Most tests are
 * tables of cases, each compared field by field through PostFields.
 */
#include "knowledge/core/lorpost.h"
#include "knowledge/core/tests/testutil.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace lorestash;
using lorestash::test::read;
using lorestash::test::readText;

namespace {

// Without an identifier the post has no date.
Lorpost post(const PostFields& f, const QString& id = {}) {
    Lorpost p;
    p.setFields(f);
    if (!id.isEmpty())
        p.setDateFromIdentifier(id);
    return p;
}

// A post through the writer and the reader, as one file.
Lorpost roundTrip(const Lorpost& p) {
    // The written text goes through the same byte reading as a file. If anything other than one
    // post comes back, the failure is recorded and an empty post is returned, so the caller's
    // comparison fails instead of reading a post that is not there.
    const QString text = kEnvelopeStart + p.getXMLString() + kEnvelopeEnd;
    LorpostCollection c = read(encodeUtf16BigEndian(text));
    EXPECT_EQ(c.getCollectionSize(), 1);
    return c.getCollectionSize() ? *c.getLorpostAtIndex(0) : Lorpost();
}

// Field markup is inserted untouched, so a case can hold unusual or broken elements.
QString wrap(const QString& fields) {
    return QStringLiteral("<Lorestash version=\"1.0.0\">\n\t<KQPost>\n") + fields +
           QStringLiteral("\t</KQPost>\n</Lorestash>\n");
}

} // namespace

TEST(LorpostXml, ElementTextIsExact) {
    Lorpost p = post({"Tools", "a < b & c > d", "1.0", "", "x.pdf", "line 1\nline 2"}, "20050312143005");
    // The output is exact: tab indentation, one line per field, <, & and > escaped, and newlines
    // kept inside the element. The id line appears only for a dated post, as the undated default
    // post shows, and empty fields are written as empty element pairs.
    EXPECT_EQ(p.getXMLString(), QStringLiteral("\t<KQPost>\n\t\t<id>20050312143005</id>\n"
                                               "\t\t<category>Tools</category>\n"
                                               "\t\t<topic>a &lt; b &amp; c &gt; d</topic>\n"
                                               "\t\t<version>1.0</version>\n\t\t<url></url>\n"
                                               "\t\t<file>x.pdf</file>\n\t\t<entry>line 1\nline 2</entry>\n"
                                               "\t</KQPost>\n"));
    EXPECT_EQ(
        Lorpost().getXMLString(),
        QStringLiteral("\t<KQPost>\n\t\t<category></category>\n\t\t<topic></topic>\n\t\t<version></version>\n"
                       "\t\t<url></url>\n\t\t<file></file>\n\t\t<entry></entry>\n\t</KQPost>\n"));
    // An ampersand is escaped even when it starts an entity, so "&lt;" is written as text and not
    // as markup. Quotes, apostrophes and non-ASCII letters are left as they are.
    EXPECT_EQ(normalizeString(QStringLiteral("&lt; \"q\" 'a' é")), QStringLiteral("&amp;lt; \"q\" 'a' é"));
}

TEST(LorpostXml, WriterAndReaderAgree) {
    const QString nul(QChar(u'\0'));
    const QString loneHigh(QChar(char16_t(0xD83D))), loneLow(QChar(char16_t(0xDE00)));
    // The cases cover text that looks like entities, CDATA ends and comments, empty and
    // whitespace-only fields, lone surrogate halves, NUL, byte order marks and control characters,
    // in short and long fields. Each must come back equal in every field, with its identifier
    // intact.
    const std::vector<PostFields> cases = {
        {"Tools", "a < b & c > d", "1.0", "http://x.org/?a=1&b=2", "f.txt", "body"},
        {"C", "&lt;", "&amp;", "&#38;", "&unknown;", "x"},
        {"", "", "", "", "", ""},
        {"   ", " ", "\t", "\n", "  \r\n ", "   "},
        {"Ünïcødé", QStringLiteral("emoji \U0001F600 and CJK 漢字"), "\"'", "]]>", "<![CDATA[x]]>",
         "<!-- c -->"},
        {"surrogates", loneHigh + QStringLiteral("x"), QStringLiteral("y") + loneLow, loneLow + loneHigh,
         loneHigh, QStringLiteral("\U0001F600") + loneHigh + QStringLiteral("\U0001F600")},
        {"long", QString(130, u'x') + loneLow + QString(70, u'y'), QString(64, u'v') + nul, "", "",
         QString(200, u'z') + QStringLiteral("\U0001F600") + QString(100, u'z') + loneHigh},
        {QStringLiteral("\uFEFF\uFEFFbom"), "\uFEFF", QStringLiteral("&amp;\uFEFF"), "", "", "x"},
        {"ctl", QStringLiteral("bell \a, nul ") + nul + QStringLiteral(" end"), "cr\ronly", "", "",
         "a\r\nb\n\nc\n"},
    };
    for (const PostFields& f : cases) {
        SCOPED_TRACE(f.topic.toStdString());
        const Lorpost back = roundTrip(post(f, "20050312143005"));
        EXPECT_EQ(back.fields(), f);
        EXPECT_EQ(back.identifier(), QStringLiteral("20050312143005"));
    }
    // A post without an identifier comes back without a date, and formatting its date gives no
    // value.
    const Lorpost undated = roundTrip(post({"c", "t", "", "", "", "b"}));
    EXPECT_FALSE(undated.hasDate());
    EXPECT_FALSE(undated.getDateWithFormat(kDisplayDateFormat).has_value());
}

TEST(LorpostXml, CharactersXmlCanNotHoldKeepTheFileWellFormed) {
    const QString loneHigh(QChar(char16_t(0xD83D))), loneLow(QChar(char16_t(0xDE00)));
    // Characters XML 1.0 can not hold are written as <?char X?> processing instructions, with the
    // code in upper-case hexadecimal. A carriage return is written as &#13;, since an XML reader
    // turns a literal CR into a line feed. Tab, line feed and a whole surrogate pair stay literal,
    // and text that looks like such an instruction is escaped so it is not read as one.
    const struct {
        const char* name;
        QString text;
        QString written;
    } cases[] = {
        {"carriage return", "a\rb", "a&#13;b"},
        {"bell", "\a", "<?char 7?>"},
        {"nul", QString(QChar(u'\0')) + "x", "<?char 0?>x"},
        {"vertical tab and form feed", "\v\f", "<?char B?><?char C?>"},
        {"unit separator", "\x1F.", "<?char 1F?>."},
        {"noncharacters", QStringLiteral("\uFFFE\uFFFF"), "<?char FFFE?><?char FFFF?>"},
        {"lone halves", loneLow + "x" + loneHigh, "<?char DE00?>x<?char D83D?>"},
        {"a pair stays", QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600")},
        {"tab and line feed stay", "\t\n", "\t\n"},
        {"markup", "<?char 7?>", "&lt;?char 7?&gt;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizeString(c.text), c.written);
        const Lorpost p = post({"C", c.text, "", "", "", c.text + c.text}, "20050312143005");
        // Another XML reader takes the file as it is.
        QXmlStreamReader other(encodeUtf16BigEndian(kEnvelopeStart + p.getXMLString() + kEnvelopeEnd));
        while (!other.atEnd())
            other.readNext();
        EXPECT_FALSE(other.hasError()) << other.errorString().toStdString();
        // And this one gives back every character.
        EXPECT_EQ(roundTrip(p).fields(), p.fields());
    }
}

TEST(LorpostXml, DateIdentifierAndDisplay) {
    Lorpost p;
    // The identifier is the local date and time as digits to the second. The display form spells
    // out the weekday and month.
    p.setDate(platform::CalendarDate::fromLocal(2005, 3, 12, 14, 30, 5));
    EXPECT_EQ(p.identifier(), QStringLiteral("20050312143005"));
    ASSERT_TRUE(p.getDateWithFormat(kDisplayDateFormat));
    EXPECT_EQ(p.getDateWithFormat(kDisplayDateFormat)->description(),
              QStringLiteral("Saturday, March 12, 2005 @ 14:30:05"));
    // A date read back from its identifier is the same instant.
    Lorpost q;
    ASSERT_TRUE(q.setDateFromIdentifier(QStringLiteral("20050312143005")));
    EXPECT_EQ(q.getDateWithFormat(kIdentifierFormat)->msecsSinceEpoch(),
              p.getDateWithFormat(kIdentifierFormat)->msecsSinceEpoch());
}

TEST(LorpostXml, BadIdentifiersLoseOnlyTheDate) {
    // Identifiers of the wrong length, with an out-of-range month, day or hour, a non-digit, a
    // zero year or a leading space are not dates. The reader still keeps the post and its other
    // fields and drops only the date.
    for (const char* id : {"2005031214", "200503121430059", "20051312143005", "20050230120000",
                           "20050312243005", "2005031214300x", "00000101000000", " 20050312143005"}) {
        SCOPED_TRACE(id);
        LorpostCollection c = readText(wrap(QStringLiteral("<id>%1</id><topic>kept</topic>").arg(id)));
        ASSERT_EQ(c.getCollectionSize(), 1);
        EXPECT_FALSE(c.getLorpostAtIndex(0)->hasDate());
        EXPECT_EQ(c.getLorpostAtIndex(0)->getTopic(), QStringLiteral("kept"));
    }
    // Leap day is a real date.
    EXPECT_TRUE(isValidIdentifier(u"20040229235959"));
}

TEST(LorpostXml, ReadingRules) {
    struct Case {
        const char* name;
        QString fields;
        PostFields expected;
    };
    // The reader resolves the five named entities and drops unknown ones, and it drops character
    // references to NUL, a surrogate or a code beyond the Unicode range. An ampersand that starts
    // no well-formed entity stays as text. A later element of the same name replaces an earlier
    // one, but the empty third topic does not clear "two". Field names are case-sensitive, and a
    // nested element adds its name but not its content. CDATA is taken literally, comments are
    // skipped, and whitespace is kept.
    const std::vector<Case> cases = {
        {"named entities", "<topic>&quot;&apos;&amp;&lt;&gt;</topic>", {"", "\"'&<>", "", "", "", ""}},
        {"unknown entity is empty", "<topic>a&nbsp;b&foo;</topic>", {"", "ab", "", "", "", ""}},
        {"character references",
         "<topic>&#38;&#x41;&#X42;&#0;&#xD800;&#1114112;</topic>",
         {"", "&AB", "", "", "", ""}},
        {"lone ampersand kept", "<topic>a & b &c d;</topic>", {"", "a & b &c d;", "", "", "", ""}},
        {"empty and self-closing keep the field",
         "<topic></topic><version/><url>u</url>",
         {"", "", "", "u", "", ""}},
        {"later field wins",
         "<topic>one</topic><topic>two</topic><topic></topic>",
         {"", "two", "", "", "", ""}},
        {"foreign elements ignored",
         "<Topic>x</Topic><extra>y</extra><entry>e</entry>",
         {"", "", "", "", "", "e"}},
        {"nested element gives its name", "<topic>a<b>zz</b>c<br/>d</topic>", {"", "abcbrd", "", "", "", ""}},
        {"cdata as written", "<entry><![CDATA[<x> & &amp;]]>!</entry>", {"", "", "", "", "", "<x> & &amp;!"}},
        {"comment skipped", "<topic>a<!-- no -->b</topic>", {"", "ab", "", "", "", ""}},
        {"stray text ignored", "loose text<category>c</category>", {"c", "", "", "", "", ""}},
        {"whitespace kept", "<topic> \t </topic><entry>\n</entry>", {"", " \t ", "", "", "", "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LorpostCollection posts = readText(wrap(c.fields));
        ASSERT_EQ(posts.getCollectionSize(), 1);
        EXPECT_EQ(posts.getLorpostAtIndex(0)->fields(), c.expected);
    }
}

TEST(LorpostXml, EnvelopeRules) {
    const QString one = QStringLiteral("<KQPost><topic>t</topic></KQPost>");
    struct Case {
        const char* name;
        QString text;
        qsizetype posts;
    };
    // Posts count only as direct KQPost children of a Lorestash root, and both names are
    // case-sensitive. A prolog with a declaration, doctype and comment is allowed. An unclosed or
    // mismatched document yields no posts at all, not even the ones read before the error.
    const std::vector<Case> cases = {
        {"plain", "<Lorestash>" + one + one + "</Lorestash>", 2},
        {"other root", "<Notes>" + one + "</Notes>", 0},
        {"root name is case-sensitive", "<lorestash>" + one + "</lorestash>", 0},
        {"post outside the root", one + "<Lorestash/>", 0},
        {"post after the root", "<Lorestash/>" + one, 0},
        {"kqpost case-sensitive", "<Lorestash><kqpost><topic>t</topic></kqpost>" + one + "</Lorestash>", 1},
        {"nested posts are not read", "<Lorestash><x>" + one + "</x></Lorestash>", 0},
        {"declaration, doctype and comment",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Lorestash>"
         "<!-- c --><Lorestash>" +
             one + "</Lorestash>",
         1},
        {"unclosed", "<Lorestash>" + one, 0},
        {"mismatched", "<Lorestash><KQPost><topic>t</entry></KQPost></Lorestash>", 0},
        {"empty", "", 0},
        {"text only", "hello", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readText(c.text).getCollectionSize(), c.posts);
    }
}

TEST(LorpostXml, EncodingsFromOtherWriters) {
    const QString text = QStringLiteral("<Lorestash version=\"1.0.0\"><KQPost><id>20050312143005</id>"
                                        "<topic>Grüße \U0001F600 &amp; more</topic></KQPost></Lorestash>\n");
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
    // The same file in either UTF-16 byte order or in UTF-8, with or without a byte order mark or
    // declaration, gives the same topic and identifier.
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"UTF-16 BE", test::utf16be(text)},
        {"UTF-16 LE", test::utf16le(text)},
        {"UTF-16 LE with declaration", test::utf16le(decl + text)},
        {"UTF-16 BE with declaration", test::utf16be(decl + text)},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-8 with declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text.toUtf8()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        LorpostCollection c = read(bytes);
        ASSERT_EQ(c.getCollectionSize(), 1);
        EXPECT_EQ(c.getLorpostAtIndex(0)->getTopic(), QStringLiteral("Grüße \U0001F600 & more"));
        EXPECT_EQ(c.getLorpostAtIndex(0)->identifier(), QStringLiteral("20050312143005"));
    }
    // Bytes that are not UTF-8 become replacement characters, not a lost file.
    LorpostCollection bad = read(QByteArray("<Lorestash><KQPost><topic>a\xFF\xFE"
                                            "b</topic></KQPost></Lorestash>"));
    ASSERT_EQ(bad.getCollectionSize(), 1);
    // Only the start is checked, since the test leaves open how many replacement characters the
    // bad bytes become.
    EXPECT_TRUE(bad.getLorpostAtIndex(0)->getTopic().startsWith(u'a'));
}

TEST(LorpostSearch, LowerCaseSubstringOfTheSearchedFields) {
    Lorpost p = post({"Abc", "xABCx", "V2", "HTTP://Site", "File.TXT", "Body"});
    // matchesSearch() compares the given text case-sensitively against the fields as lowered, and
    // the empty text matches every post.
    EXPECT_TRUE(p.matchesSearch(u""));
    EXPECT_TRUE(p.matchesSearch(u"abc"));
    EXPECT_TRUE(p.matchesSearch(u"v2"));
    EXPECT_TRUE(p.matchesSearch(u"site"));
    EXPECT_TRUE(p.matchesSearch(u"file.txt"));
    EXPECT_FALSE(p.matchesSearch(u"ABC")); // the caller lowers the search text
    Lorpost onlyCategory = post({"Abc", "t", "", "", "", "b"});
    // The category alone is not searched.
    EXPECT_FALSE(onlyCategory.matchesSearch(u"abc"));
    // A match never spans two fields.
    Lorpost split = post({"c", "ab", "v", "cd", "", "e"});
    // No single field holds "bc", and putting U+FFFF between the letters does not make it match
    // either.
    EXPECT_FALSE(split.matchesSearch(u"bc"));
    EXPECT_FALSE(
        split.matchesSearch(QString(QStringLiteral("b") + QChar(char16_t(0xFFFF)) + QStringLiteral("c"))));
    EXPECT_TRUE(split.matchesSearch(u"cd"));
    // A changed field is searched as changed.
    p.setTopic(QStringLiteral("New"));
    EXPECT_TRUE(p.matchesSearch(u"new"));
    // After the change, the old topic no longer matches.
    EXPECT_FALSE(p.matchesSearch(u"xabcx"));
}
