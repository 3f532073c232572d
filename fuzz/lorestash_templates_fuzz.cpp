// Feeds any bytes to the template file reader, then checks that what it read survives the writer
// and the reader unchanged.
#include "knowledge/core/mall.h"
#include "knowledge/core/xmlfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lorestash;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MallCollection store;
    store.parseTree(ParsedXml(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))));
    MallCollection again;
    again.parseTree(ParsedXml(encodeUtf16BigEndian(store.fileText())));
    if (again.getCollectionSize() != store.getCollectionSize())
        std::abort();
    for (qsizetype i = 0; i < store.getCollectionSize(); ++i) {
        const Mall* a = store.getMallAtIndex(i);
        const Mall* b = again.getMallAtIndex(i);
        if (a->getName() != b->getName() || a->getContents() != b->getContents())
            std::abort();
    }
    if (store.getCollectionSize())
        (void)store.getMallWithName(store.getMallAtIndex(0)->getName());
    return 0;
}
