// The atlas: the master atlas the program ships and the user atlas of the cities the user added
// or changed, both arrays of 100-byte city records in the per-user data folder, merged into one
// sorted list (the wide index) that a prefix query narrows. One engine per atlas list shown;
// the editable one (the preferences' City tab) may change the files, the others only read them.
#pragma once

#include "platform/filelock.h"
#include "prayer/astro/cityrecord.h"
#include "prayer/atlas/atlasindex.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace salatrix {

constexpr char kMasterAtlasName[] = "Salatrix Main Atlas";
constexpr char kUserAtlasName[] = "Salatrix User Atlas";
constexpr char kMasterIndexName[] = "Salatrix Main Atlas.indx";

enum AtlasSource : std::uint16_t { kMasterAtlas = 0, kUserAtlas = 1 };

struct WideIndexEntry {
    std::uint16_t source = kMasterAtlas;
    std::uint32_t number = 0; // from 1
    bool operator==(const WideIndexEntry&) const = default;
};

struct AtlasLocation {
    QString supportFolder;     // ~/.local/share/Salatrix
    QString applicationFolder; // where the program's own copy of the master atlas lies
};

// The folders of the installed program: the per-user data folder and the shipped atlas (beside
// the executable under ../share/salatrix, or the build tree's copy).
AtlasLocation defaultAtlasLocation();

class AtlasEngine {
public:
    AtlasEngine(AtlasLocation location, bool editable);
    ~AtlasEngine();
    AtlasEngine(const AtlasEngine&) = delete;
    AtlasEngine& operator=(const AtlasEngine&) = delete;

    // An engine over atlas data held in memory only (no files; edits stay in memory).
    static std::unique_ptr<AtlasEngine> fromData(const QByteArray& master, const QByteArray& masterIndex,
                                                 const QByteArray& user);

    // Makes sure both files exist in the support folder (refreshing the master atlas from the
    // program's newer copy) and opens them. False when the folder could not be made or the
    // master atlas is missing; the engine then works on what it has (possibly nothing).
    bool Atlas_OpenAtlasFiles();
    // Opens the files, sorts by city, builds the wide index and shows the whole list.
    bool Atlas_InitEngine();
    void Atlas_CloseEngine();

    void DB_InitWideIndex();
    // Rebuilds the index and reruns the current search (the whole list when it is empty).
    void DB_RebuildWideIndex();
    void DB_WideIndexInsert(std::uint16_t source, std::uint32_t number);
    CityRecord DB_ReadWideIndexedRecord(std::size_t position) const;
    CityRecord DB_ReadPhysicalRecord(std::uint16_t source, std::uint32_t number) const;
    bool DB_WritePhysicalRecord(std::uint16_t source, std::uint32_t number, const CityRecord& record);
    bool DB_AppendUserRecord(const CityRecord& record);
    bool DB_DeleteUserRecord(std::uint32_t number);
    bool DB_DeleteMasterRecord(std::uint32_t number);
    bool DB_DeleteRecord(std::size_t position);
    int DB_CityCompare(const CityRecord& a, const CityRecord& b) const;
    // The query (Mac Roman) against the same-length prefix of the record's sort key.
    int DB_QueryCompare(std::size_t position, const std::string& query) const;
    // Sets the query result; an empty query shows the whole list.
    void DB_Query(const std::string& query);
    // "N cities" / "1 city".
    QString DB_UpdateResultsString() const;

    // Edits, each ending with a rebuild of the index: position 0 appends a new city to the
    // user atlas; a user record is written in place; a master record leaves the master atlas
    // and comes back, changed, in the user atlas. These and DB_DeleteRecord change the files
    // under the lock beside the user atlas, on what the files hold at that moment (the city
    // found again by its content, should another program have moved it); false, with
    // lastError() saying why, when that cannot be done.
    bool saveCity(std::size_t position, const CityRecord& record);
    bool duplicateCity(std::size_t position);
    const QString& lastError() const { return lastError_; }
    // How long an edit waits for another program's change to the atlas to finish.
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

    SortField sortField() const { return sortField_; }
    // Switches the sort, rebuilds the index and reruns the query.
    void setSortField(SortField field);

    // What is wrong with the atlas files, naming the file (a master atlas that is missing,
    // unreadable or damaged, a damaged user atlas); empty when they are whole. The engine still
    // lists the whole records it could read.
    const QString& problem() const { return problem_; }
    // Whether opening checks every city record of the files for problem() (the default). An
    // engine whose reader does not ask for problem() (a look-up at start) skips the check, which
    // reads the whole atlas record by record; it lists the same records either way. Such an
    // engine that is not editable maps the master atlas into memory instead of reading it, so a
    // look-up reads only the parts of the file it visits.
    void setChecksRecords(bool check) { checksRecords_ = check; }

    bool editable() const { return editable_; }
    bool filesOpen() const { return filesOpen_; }
    std::size_t indexLength() const { return index_.size(); }
    const WideIndexEntry& entry(std::size_t position) const { return index_.at(position - 1); }
    // The query result: positions first..last, count of them (0 when nothing matches).
    std::size_t queryFirst() const { return first_; }
    std::size_t queryLast() const { return last_; }
    std::size_t queryCount() const { return count_; }
    const std::string& searchText() const { return search_; }

    std::uint32_t masterRecordCount() const { return static_cast<std::uint32_t>(master_.size() / 100); }
    std::uint32_t userRecordCount() const { return static_cast<std::uint32_t>(user_.size() / 100); }
    const AtlasIndexes& masterIndexes() const { return indexes_; }
    const AtlasLocation& location() const { return location_; }

private:
    AtlasEngine() = default;
    QByteArray& data(std::uint16_t source) { return source == kUserAtlas ? user_ : master_; }
    const QByteArray& data(std::uint16_t source) const { return source == kUserAtlas ? user_ : master_; }
    QFile* file(std::uint16_t source) { return source == kUserAtlas ? userFile_.get() : masterFile_.get(); }
    bool writeAt(std::uint16_t source, qint64 offset, const QByteArray& bytes);
    bool resize(std::uint16_t source, qint64 size);
    bool writeIndexes();
    void loadMasterIndexes(const QByteArray& indexData);
    // Runs a change of the files under their lock, after reading them again.
    bool changeFiles(const std::function<bool()>& change);
    template <typename F>
    bool underLock(F change) {
        return changeFiles(std::function<bool()>(change));
    }
    bool reloadFiles();
    // The number of the record equal to `city` in its file: `number` when it is still there.
    std::optional<std::uint32_t> findRecord(std::uint16_t source, std::uint32_t number,
                                            const CityRecord& city) const;

    AtlasLocation location_;
    bool editable_ = false;
    bool filesOpen_ = false;
    bool inMemory_ = false;
    // The master atlas's bytes live in its file's mapping when master_ does not own them.
    std::shared_ptr<QFile> masterFile_;
    std::shared_ptr<QFile> userFile_;
    QByteArray master_;
    QByteArray user_;
    AtlasIndexes indexes_;
    std::vector<WideIndexEntry> index_;
    SortField sortField_ = SortField::City;
    std::string search_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
    std::size_t count_ = 0;
    QString problem_;
    bool checksRecords_ = true;
    QString lastError_;
    std::chrono::milliseconds lockWait_ = platform::FileLock::kDefaultWait;
};

// Why atlas data are not an atlas of city records, or empty: a length that is no whole number
// of records, a record without a city name, or one that is no real place (CityRecordProblem).
QString atlasDataProblem(const QByteArray& data);

} // namespace salatrix
