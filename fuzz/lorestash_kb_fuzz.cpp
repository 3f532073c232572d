// Feeds any bytes to the knowledge base reader, then checks that what it read survives the
// writer and the reader unchanged, to the character; that the one-pass reader, where it takes a
// file, reads what the XML parser reads; and that it takes every file the writer writes.
#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/rules.h"
#include "knowledge/core/xmlfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lorestash;

namespace {

// Aborts unless the one-pass reader reads these bytes as the posts given (or, when it may,
// leaves them to the parser).
void checkOnePass(const QByteArray& bytes, const LorpostCollection& parsed, bool mustTake) {
    QString problem;
    std::vector<std::unique_ptr<Lorpost>> fast;
    if (!readPostsFast(decodeForReading(bytes, &problem), fast)) {
        if (mustTake)
            std::abort();
        return;
    }
    if (qsizetype(fast.size()) != parsed.getCollectionSize())
        std::abort();
    qsizetype i = 0;
    for (const auto& p : parsed) {
        if (p->fields() != fast[size_t(i)]->fields() || p->identifier() != fast[size_t(i)]->identifier())
            std::abort();
        ++i;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    LorpostCollection posts;
    posts.parseTree(ParsedXml(bytes));
    checkOnePass(bytes, posts, false);
    if (posts.getCollectionSize() == 0)
        return 0;

    // What is written is XML 1.0 that any reader takes: no character outside its range.
    const QString text = posts.fileText();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
        if (pair) {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n') || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            std::abort();
    }

    LorpostCollection again;
    const QByteArray written = encodeUtf16BigEndian(text);
    again.parseTree(ParsedXml(written));
    checkOnePass(written, again, true);
    if (again.getCollectionSize() != posts.getCollectionSize())
        std::abort();
    for (qsizetype i = 0; i < posts.getCollectionSize(); ++i) {
        const Lorpost* a = posts.getLorpostAtIndex(i);
        const Lorpost* b = again.getLorpostAtIndex(i);
        if (a->fields() != b->fields() || a->identifier() != b->identifier())
            std::abort();
    }
    // The first post as the windows show it: date, print text, search.
    const Lorpost* first = posts.getLorpostAtIndex(0);
    (void)printText(*first);
    (void)first->matchesSearch(u"a");
    return 0;
}
