// Feeds any bytes to the atlas reader: the input is cut into a master atlas, its companion index
// file and a user atlas (the first six bytes give the cut points); the engine builds its wide
// index from them, answers prefix queries in both sort orders, takes an edit and a deletion and
// rebuilds. The companion file reader also gets the whole input on its own.
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/atlasindex.h"
#include "prayer/atlas/favorites.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace salatrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    decodeAtlasIndexes(all, static_cast<std::uint32_t>(size / 100));
    decodeAtlasIndexes(all, size >= 28 ? (std::uint32_t{data[24]} << 24 | std::uint32_t{data[25]} << 16 |
                                          std::uint32_t{data[26]} << 8 | data[27])
                                       : 0);
    if (size < 6)
        return 0;
    const std::size_t rest = size - 6;
    const std::size_t a = rest == 0 ? 0 : (std::size_t{data[0]} << 8 | data[1]) % (rest + 1);
    const std::size_t b = rest - a == 0 ? 0 : (std::size_t{data[2]} << 8 | data[3]) % (rest - a + 1);
    const QByteArray body = all.mid(6);
    const QByteArray master = body.left(static_cast<qsizetype>(a));
    const QByteArray index = body.mid(static_cast<qsizetype>(a), static_cast<qsizetype>(b));
    const QByteArray user = body.mid(static_cast<qsizetype>(a + b));

    auto engine = AtlasEngine::fromData(master, index, user);
    const std::string query(reinterpret_cast<const char*>(data + 4), 1 + data[5] % 2);
    for (SortField f : {SortField::City, SortField::Country}) {
        engine->setSortField(f);
        engine->DB_Query(query);
        engine->DB_Query(std::string(1, static_cast<char>(data[4])));
        for (std::size_t p = engine->queryFirst(); p <= engine->queryLast() && p != 0 && p < 64; ++p)
            engine->DB_ReadWideIndexedRecord(p);
        Atlas_FindNearestWxStation(*engine, engine->DB_ReadWideIndexedRecord(1));
    }
    if (engine->indexLength() > 0) {
        engine->saveCity(engine->indexLength(), engine->DB_ReadWideIndexedRecord(1));
        engine->DB_DeleteRecord(1);
        engine->duplicateCity(engine->indexLength());
    }
    Favorites favourites;
    favourites.setData(user);
    return 0;
}
