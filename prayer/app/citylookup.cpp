/*
 * Picks an atlas city by name or by time zone identifier by driving the shared engine: it switches
 * the engine to city sort, runs the query, then scans the result range with bestOf. The engine
 * keeps that sort field and query afterwards, so any list shown over it changes too.
 */
#include "prayer/app/citylookup.h"

#include "prayer/app/generalprefs.h"
#include "prayer/astro/macroman.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

namespace salatrix {

namespace {

bool countryMatches(const CityRecord& c, const std::string& country) {
    return country.empty() || compareMacRomanPrefix(country, c.countryField()) == 0;
}

bool sameName(const CityRecord& c, const std::string& name) {
    const std::string_view field = c.cityField().substr(0, FindFieldLength(c.cityField()));
    return compareMacRomanFolded(field, name) == 0;
}

// Ranks candidates: the user's own cities first, then the master atlas's by record number.
std::uint64_t rank(const WideIndexEntry& e) {
    // Any user city outranks any master city: user record 500 ranks 500, while master record 3
    // ranks 2^32 + 3.
    return (e.source == kUserAtlas ? 0 : (std::uint64_t{1} << 32)) + e.number;
}

template <typename Accept>
std::optional<CityRecord> bestOf(AtlasEngine& engine, Accept accept) {
    std::optional<CityRecord> best;
    std::uint64_t bestRank = ~std::uint64_t{0};
    // An empty result ends here, before queryFirst and queryLast are read.
    if (engine.queryCount() == 0)
        return best;
    for (std::size_t p = engine.queryFirst(); p <= engine.queryLast(); ++p) {
        const CityRecord c = engine.DB_ReadWideIndexedRecord(p);
        if (!accept(c))
            continue;
        const std::uint64_t r = rank(engine.entry(p));
        // The strict comparison keeps the first record met among equal ranks.
        if (r < bestRank) {
            bestRank = r;
            best = c;
        }
    }
    return best;
}

} // namespace

std::optional<CityRecord> findCity(AtlasEngine& engine, const std::string& name, const std::string& country) {
    if (name.empty())
        return std::nullopt;
    if (engine.sortField() != SortField::City)
        engine.setSortField(SortField::City);
    engine.DB_Query(name);
    if (auto exact = bestOf(
            engine, [&](const CityRecord& c) { return sameName(c, name) && countryMatches(c, country); }))
        return exact;
    if (engine.queryCount() == 0)
        return std::nullopt;
    // Without an exact name, the first result in query order whose country fits is taken.
    for (std::size_t p = engine.queryFirst(); p <= engine.queryLast(); ++p) {
        const CityRecord c = engine.DB_ReadWideIndexedRecord(p);
        if (countryMatches(c, country))
            return c;
    }
    return std::nullopt;
}

std::optional<CityRecord> cityForTimeZone(AtlasEngine& engine, const QByteArray& zoneId) {
    const QTimeZone zone(zoneId);
    const int slash = zoneId.lastIndexOf('/');
    // An identifier without a slash, such as "UTC", or one Qt does not know yields nothing.
    if (!zone.isValid() || slash < 0)
        return std::nullopt;
    // The standard offset, without daylight saving, at the present moment, in seconds, as the
    // records' GMT offsets are.
    const int offset = zone.standardTimeOffset(QDateTime::currentDateTimeUtc());
    std::string name = zoneId.mid(slash + 1).toStdString();
    // "America/New_York" becomes the query "New York".
    std::replace(name.begin(), name.end(), '_', ' ');
    if (engine.sortField() != SortField::City)
        engine.setSortField(SortField::City);
    engine.DB_Query(name);
    const auto sameOffset = [&](const CityRecord& c) { return c.gmtOffset() == offset; };
    if (auto exact = bestOf(engine, [&](const CityRecord& c) { return sameName(c, name) && sameOffset(c); }))
        return exact;
    // When no city of that name has the offset, the best-ranked result of any name with that
    // offset is taken.
    return bestOf(engine, sameOffset);
}

PrefsDefaults userPrefsDefaults(AtlasEngine* engine, const QByteArray& zoneId) {
    PrefsDefaults defaults = builtInDefaults();
    // Without an engine the built-in defaults stand; in any case only the home city can be
    // replaced.
    if (engine) {
        if (auto home = cityForTimeZone(*engine, zoneId))
            defaults.homeCity = *home;
    }
    return defaults;
}

} // namespace salatrix
