// The legal time of the atlas's cities from the system's time-zone database (QTimeZone). Each
// city of the master atlas carries the name of its zone in the atlas's companion file; a copy of
// its record anywhere (the home city, the adhan city, a favourite, a qibla window) finds the
// zone by the record's content. A record the user made or changed is found in no zone and keeps
// the time of its own offset and rules.
#pragma once

#include "prayer/astro/timevalue.h"
#include "prayer/atlas/atlasindex.h"

#include <QByteArray>
#include <QTimeZone>
#include <memory>
#include <mutex>
#include <vector>

namespace salatrix {

// One zone of the database as the astronomy asks for it.
class SystemTimeZone : public LegalTimeZone {
public:
    explicit SystemTimeZone(QTimeZone zone) : zone_(std::move(zone)) {}

protected:
    void load(TimeValue from, TimeValue to, ZoneOffset& initial,
              std::vector<Transition>& changes) const override;

private:
    QTimeZone zone_;
};

class AtlasZones : public LegalTimeDirectory {
public:
    // The zones `indexes` give the records of `master` (the atlas's bytes).
    AtlasZones(const QByteArray& master, const AtlasIndexes& indexes);
    const LegalTimeZone* zoneOf(const CityRecord& city) const override;
    std::size_t cityCount() const { return entries_.size(); }

private:
    struct Entry {
        std::uint64_t key = 0;
        std::uint16_t zone = 0; // from 1
    };
    std::vector<Entry> entries_; // sorted by key
    std::vector<QByteArray> names_;
    mutable std::mutex mutex_;
    // Made when first asked for; a name the system's database does not know gives none.
    mutable std::vector<std::unique_ptr<SystemTimeZone>> zones_;
    mutable std::vector<bool> looked_;
};

// Makes the zones of this master atlas the ones every time computation uses (SetLegalTimeDirectory);
// nothing to do when they are in use already.
void installAtlasZones(const QByteArray& master, const AtlasIndexes& indexes);

} // namespace salatrix
