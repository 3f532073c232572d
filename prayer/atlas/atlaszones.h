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
#include <atomic>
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
    // The zones `indexes` give the records of `master` (the atlas's bytes). keepAlive holds what
    // master's bytes live in when master does not own them (an atlas file mapped into memory).
    AtlasZones(const QByteArray& master, const AtlasIndexes& indexes,
               std::shared_ptr<const void> keepAlive = {});
    const LegalTimeZone* zoneOf(const CityRecord& city) const override;
    std::size_t cityCount() const;
    // Makes the table every later look-up uses (a hash of every record). The first few look-ups
    // compare the atlas's records in place instead, so a start that asks for one or two cities
    // reads no more of the atlas than it must.
    void prepare() const;

private:
    struct Entry {
        std::uint64_t key = 0;
        std::uint16_t zone = 0; // from 1
    };
    // The zone of the first record equal to city, by a pass over the records (no table yet).
    std::uint16_t scanFor(const CityRecord& city) const;
    void makeTable() const;                                 // under mutex_
    const LegalTimeZone* zoneNumbered(std::size_t z) const; // under mutex_

    // The records and their zones until the table is made; the table needs neither.
    mutable QByteArray master_;
    mutable std::shared_ptr<const void> keepAlive_;
    mutable std::vector<std::uint16_t> zoneOfRecord_;
    mutable std::atomic<bool> tableMade_{false};
    mutable int scans_ = 0;
    mutable std::vector<Entry> entries_; // sorted by key
    std::vector<QByteArray> names_;
    mutable std::mutex mutex_;
    // Made when first asked for; a name the system's database does not know gives none.
    mutable std::vector<std::unique_ptr<SystemTimeZone>> zones_;
    mutable std::vector<bool> looked_;
};

// Makes the zones of this master atlas the ones every time computation uses (SetLegalTimeDirectory);
// when they are in use already, only makes their table: the atlas is being opened whole, and may be
// changed in place, which the zones' records must not follow.
void installAtlasZones(const QByteArray& master, const AtlasIndexes& indexes,
                       std::shared_ptr<const void> keepAlive = {});

// Makes the look-up table of the zones in use (AtlasZones::prepare), as work that can wait until
// a first window is on screen.
void prepareAtlasZones();

} // namespace salatrix
