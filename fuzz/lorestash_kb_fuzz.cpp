// Feeds any bytes to the knowledge base reader, then checks that what it read survives the
// writer and the reader unchanged, to the character.
#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/rules.h"
#include "knowledge/core/xmlfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lorestash;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LorpostCollection posts;
    posts.parseTree(ParsedXml(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))));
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
    again.parseTree(ParsedXml(encodeUtf16BigEndian(text)));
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
