/*
 * Keeps two atlas files of 100-byte city records, the master and the user atlas, in memory and
 * merges them into one sorted list of positions (the wide index) that a prefix query narrows to a
 * range. Atlas_InitEngine runs Atlas_OpenAtlasFiles, which refreshes and reads the files and loads
 * or rebuilds the master's companion index, then DB_InitWideIndex. Every edit goes through
 * underLock and changeFiles: take the lock beside the user atlas, reread the files, run the change
 * through writeAt or resize (file first, then the bytes in memory), then rebuild the list and
 * rerun the query. fromData makes an engine with no files, whose writes touch memory only.
 */
#include "prayer/atlas/atlasengine.h"

#include "platform/atomicfile.h"
#include "platform/filelock.h"
#include "platform/paths.h"
#include "prayer/astro/macroman.h"
#include "prayer/astro/timevalue.h"
#include "prayer/atlas/atlaszones.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace salatrix {

namespace {

// Bounds the work of opening an atlas: a million cities, far more than any real atlas.
constexpr qint64 kMaxAtlasBytes = 100 * 1000 * 1000;
// Sized from the largest atlas: a million records at 10 bytes each beyond the header, plus 4 and
// 0xFFFF × 256 further bytes.
constexpr qint64 kMaxIndexBytes = kIndexHeaderSize + 10 * (kMaxAtlasBytes / 100) + 4 + 0xFFFF * 256;

// Drops a trailing partial record, so a 250-byte file yields 200 bytes, two records; the argument
// is taken by value, so the caller's array is left as it was.
QByteArray wholeRecords(QByteArray data) {
    data.truncate(data.size() - data.size() % static_cast<qsizetype>(CityRecord::kSize));
    return data;
}

// At most maxBytes of an open file from where it stands, with room made for what the file holds
// rather than for the largest it may be: an empty user atlas reads without a 100 MB buffer.
QByteArray readUpTo(QFile& f, qint64 maxBytes) {
    // One byte beyond what remains shows whether the file grew: 300 bytes left gives want 301, and
    // a read of only 300 ends here. A position past the end clamps the remainder to 0, so want is
    // at least 1.
    const qint64 want = std::min(maxBytes, std::max<qint64>(f.size() - f.pos(), 0) + 1);
    QByteArray data = f.read(want);
    // A file that grew since its size was asked gives the rest up to the bound.
    if (data.size() == want && want < maxBytes)
        data += f.read(maxBytes - want);
    return data;
}

// Gives an empty array when the file cannot be opened, so a missing index reads as having no
// creation stamp.
QByteArray readPrefix(const QString& path, qint64 maxBytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return readUpTo(f, maxBytes);
}

// Fails when either the bounded read or the atomic write fails; the target is only replaced once
// the whole source has been read.
bool copyFile(const QString& from, const QString& to, qint64 maxBytes) {
    const platform::ReadResult r = platform::readFile(from, maxBytes);
    return r.ok && platform::writeFileAtomically(to, r.data).ok;
}

QString damaged(const QString& path, const QString& why) {
    return QStringLiteral("the atlas \"%1\" is damaged: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

// Returns the first problem found, numbering records from 1: the record at byte 200 is record 3.
// Empty data have no problem, since zero is a multiple of 100 and the loop never runs.
QString atlasDataProblem(const QByteArray& data) {
    const qsizetype size = static_cast<qsizetype>(CityRecord::kSize);
    if (data.size() % size != 0)
        return QStringLiteral("it ends in part of a city record (%1 bytes, not a multiple of 100)")
            .arg(data.size());
    for (qsizetype at = 0; at < data.size(); at += size) {
        const CityRecord r =
            CityRecord::fromBytes(std::string_view(data.constData() + at, CityRecord::kSize));
        std::string why = CityRecordProblem(r);
        if (why.empty() && FindFieldLength(r.cityField()) == 0)
            why = "it has no name";
        if (!why.empty())
            return QStringLiteral("city record %1 is no place: %2")
                .arg(at / size + 1)
                .arg(QString::fromStdString(why));
    }
    return {};
}

// The candidates are tried in order and the first that holds the master atlas wins. When none
// does, applicationFolder stays empty, which turns off both the refresh from the shipped copy and
// the repair hint. applicationDirPath needs a QCoreApplication, hence the check.
AtlasLocation defaultAtlasLocation() {
    AtlasLocation loc;
    loc.supportFolder = platform::dataFolder(QStringLiteral("Salatrix"));
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/salatrix");
#ifdef SALATRIX_SHIPPED_ATLAS_DIR
    candidates << QStringLiteral(SALATRIX_SHIPPED_ATLAS_DIR);
#endif
    for (const QString& dir : candidates) {
        if (QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(kMasterAtlasName))) {
            loc.applicationFolder = QDir::cleanPath(dir);
            break;
        }
    }
    return loc;
}

AtlasEngine::AtlasEngine(AtlasLocation location, bool editable)
    : location_(std::move(location)), editable_(editable) {}

// For an in-memory engine Atlas_CloseEngine returns at once, so its data go with the object.
AtlasEngine::~AtlasEngine() {
    Atlas_CloseEngine();
}

// Each input is cut to kMaxAtlasBytes and then to whole records. inMemory_ is set before
// loadMasterIndexes so a rebuilt index is not written anywhere; writeAt then skips files and
// writeIndexes reports success.
std::unique_ptr<AtlasEngine> AtlasEngine::fromData(const QByteArray& master, const QByteArray& masterIndex,
                                                   const QByteArray& user) {
    std::unique_ptr<AtlasEngine> e(new AtlasEngine());
    e->inMemory_ = true;
    e->editable_ = true;
    e->master_ = wholeRecords(master.left(kMaxAtlasBytes));
    e->user_ = wholeRecords(user.left(kMaxAtlasBytes));
    e->loadMasterIndexes(masterIndex);
    e->sortField_ = SortField::City;
    e->DB_InitWideIndex();
    return e;
}

void AtlasEngine::loadMasterIndexes(const QByteArray& indexData) {
    // Decoding is checked against the current master record count, so an index made for a
    // different number of records is rejected here.
    if (auto decoded = decodeAtlasIndexes(indexData, masterRecordCount())) {
        indexes_ = std::move(*decoded);
        return;
    }
    // A missing or damaged companion file is made again from the records themselves.
    indexes_ = buildAtlasIndexes(master_, readCreationStamp(indexData).value_or(CreationStamp{}));
    // When rebuilt, the creation stamp is kept from the header if it can still be read. Only an
    // editable engine backed by files writes the rebuilt index back.
    if (editable_ && !inMemory_)
        writeIndexes();
}

// Closing first clears problem_ and all data, so a reopen starts clean. Each later step records a
// problem only while problem_ is empty, so the first problem found is the one reported.
bool AtlasEngine::Atlas_OpenAtlasFiles() {
    Atlas_CloseEngine();
    const QString support = location_.supportFolder;
    if (support.isEmpty() || !platform::makePrivateFolder(support)) {
        problem_ =
            QStringLiteral("the atlas folder \"%1\" cannot be made").arg(QDir::toNativeSeparators(support));
        return false;
    }
    const QString masterPath = support + QLatin1Char('/') + QLatin1String(kMasterAtlasName);
    const QString indexPath = support + QLatin1Char('/') + QLatin1String(kMasterIndexName);
    const QString userPath = support + QLatin1Char('/') + QLatin1String(kUserAtlasName);
    // The master atlas can be had again from the program's own copy; the user atlas cannot.
    const bool shipped = !location_.applicationFolder.isEmpty();
    // Only the master atlas, and only when a shipped copy exists, gets the hint that removing it
    // restores it.
    auto repairHint = [&](const QString& path) {
        return path == masterPath && shipped
                   ? QStringLiteral(" (remove it, and Salatrix copies the atlas it ships again)")
                   : QString();
    };

    // Refresh the master atlas from the program's copy when that copy is newer.
    if (!location_.applicationFolder.isEmpty()) {
        const QString appMaster =
            location_.applicationFolder + QLatin1Char('/') + QLatin1String(kMasterAtlasName);
        const QString appIndex =
            location_.applicationFolder + QLatin1Char('/') + QLatin1String(kMasterIndexName);
        if (QFileInfo::exists(appMaster)) {
            // The copy happens when there is no own master, or when the shipped index has a stamp
            // and the own index has none or an older one. If the shipped stamp cannot be read and
            // an own master exists, nothing is copied. The index is copied only after the master
            // copy succeeded.
            const auto appStamp = readCreationStamp(readPrefix(appIndex, kIndexHeaderSize));
            bool copy = !QFileInfo::exists(masterPath);
            if (!copy && appStamp) {
                const auto ownStamp = readCreationStamp(readPrefix(indexPath, kIndexHeaderSize));
                copy = !ownStamp || *ownStamp < *appStamp;
            }
            if (copy && copyFile(appMaster, masterPath, kMaxAtlasBytes) && QFileInfo::exists(appIndex))
                copyFile(appIndex, indexPath, kMaxIndexBytes);
        }
    }

    // An empty user atlas is created so that it can be opened; a failure here shows up when the
    // file fails to open.
    if (!QFileInfo::exists(userPath))
        platform::writeFileAtomically(userPath, QByteArray());

    const QIODevice::OpenMode mode = editable_ ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    // Reads one atlas file, noting what is wrong with it; only its whole records are used.
    auto open = [&](std::shared_ptr<QFile>& file, const QString& path, QByteArray& data, bool mapped) {
        // On failure the pointer is reset to null, which later code reads as this atlas not being
        // open.
        file = std::make_shared<QFile>(path);
        if (!file->open(mode)) {
            if (problem_.isEmpty())
                problem_ =
                    QFileInfo::exists(path)
                        ? QStringLiteral("the atlas \"%1\" cannot be read: %2")
                              .arg(QDir::toNativeSeparators(path), file->errorString())
                        : QStringLiteral("the atlas \"%1\" is missing").arg(QDir::toNativeSeparators(path));
            file.reset();
            return;
        }
        // Only the master of a read-only engine that skips record checks is mapped. The mapping
        // covers the file while the array exposes only whole records, without copying, so master_
        // must be cleared before masterFile_ is released. A file too big, holding no whole record,
        // or failing to map is read instead.
        if (mapped && !editable_ && !checksRecords_) {
            const qint64 size = file->size();
            const qint64 whole = size - size % static_cast<qint64>(CityRecord::kSize);
            if (size <= kMaxAtlasBytes && whole > 0) {
                if (const uchar* bytes = file->map(0, size)) {
                    data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), whole);
                    return;
                }
            }
        }
        // Reading one byte past the bound tells an oversized file apart: a file of 100,000,001
        // bytes is reported as too large, yet its first 100,000,000 bytes are still used.
        const QByteArray bytes = readUpTo(*file, kMaxAtlasBytes + 1);
        QString why;
        if (bytes.size() > kMaxAtlasBytes)
            why = QStringLiteral("it is larger than any atlas");
        else if (checksRecords_)
            why = atlasDataProblem(bytes);
        if (!why.isEmpty() && problem_.isEmpty())
            problem_ = damaged(path, why) + repairHint(path);
        // Damaged data are kept, cut to the bound and to whole records, so the engine still lists
        // what it could read.
        data = wholeRecords(bytes.left(kMaxAtlasBytes));
    };
    // The user atlas is never mapped.
    open(masterFile_, masterPath, master_, true);
    open(userFile_, userPath, user_, false);

    QByteArray indexData;
    if (masterFile_) {
        const platform::ReadResult r = platform::readFile(indexPath, kMaxIndexBytes);
        if (r.ok)
            indexData = r.data;
        // A readable index that counts other records than the atlas holds was made for another
        // atlas: the atlas lost (or gained) cities since.
        const auto counted = readIndexedCount(indexData);
        // Only a readable count that differs from the records actually held is reported.
        if (counted && *counted != masterRecordCount() && problem_.isEmpty())
            problem_ = damaged(masterPath, QStringLiteral("it holds %1 cities where its index lists %2")
                                               .arg(masterRecordCount())
                                               .arg(*counted)) +
                       repairHint(masterPath);
    }
    // Runs even when the master failed to open; master_ is then empty and the indexes are built
    // from no records.
    loadMasterIndexes(indexData);
    if (masterFile_)
        installAtlasZones(master_, indexes_, masterFile_);
    // Success depends on the master alone; a user atlas that failed to open leaves user_ empty.
    filesOpen_ = masterFile_ != nullptr;
    return filesOpen_;
}

// The wide index is built and the search cleared even when opening failed, so the list shows
// whatever was read.
bool AtlasEngine::Atlas_InitEngine() {
    const bool ok = Atlas_OpenAtlasFiles();
    sortField_ = SortField::City;
    search_.clear();
    DB_InitWideIndex();
    return ok;
}

// Leaves an in-memory engine untouched, as its data exist nowhere else.
void AtlasEngine::Atlas_CloseEngine() {
    if (inMemory_)
        return;
    problem_.clear();
    // The bytes first: they may live in the file's mapping.
    master_.clear();
    user_.clear();
    masterFile_.reset();
    userFile_.reset();
    indexes_ = {};
    index_.clear();
    filesOpen_ = false;
    first_ = last_ = count_ = 0;
}

// Master entries are taken in the order stored in the companion index for the current sort; each
// user record is then inserted by binary search. The query is reset to the whole list: first_ is
// 1, or 0 when empty. DB_RebuildWideIndex is what reruns a search.
void AtlasEngine::DB_InitWideIndex() {
    index_.clear();
    const auto& order = sortField_ == SortField::Country ? indexes_.byCountry : indexes_.byCity;
    index_.reserve(order.size() + userRecordCount());
    for (std::uint32_t n : order)
        index_.push_back({kMasterAtlas, n});
    for (std::uint32_t k = 1; k <= userRecordCount(); ++k)
        DB_WideIndexInsert(kUserAtlas, k);
    first_ = index_.empty() ? 0 : 1;
    last_ = count_ = index_.size();
}

void AtlasEngine::DB_RebuildWideIndex() {
    DB_InitWideIndex();
    if (!search_.empty())
        DB_Query(search_);
}

void AtlasEngine::setSortField(SortField field) {
    sortField_ = field;
    DB_RebuildWideIndex();
}

// Finds the 1-based position after every entry not greater than r, so equal records keep the order
// in which they were inserted. It assumes index_ is already sorted by DB_CityCompare. Example with
// 4 entries and r greater than all: mid 2, then 3; lower reaches 3, upper stays 4, and both final
// compares fail, giving position 5, the end.
void AtlasEngine::DB_WideIndexInsert(std::uint16_t source, std::uint32_t number) {
    const CityRecord r = DB_ReadPhysicalRecord(source, number);
    const std::size_t n = index_.size();
    std::size_t position = 1;
    if (n == 1) {
        position = DB_CityCompare(r, DB_ReadWideIndexedRecord(1)) == -1 ? 1 : 2;
    } else if (n >= 2) {
        std::size_t lower = 1;
        std::size_t upper = n;
        std::size_t mid = (n + 1) / 2;
        do {
            if (DB_CityCompare(r, DB_ReadWideIndexedRecord(mid)) == -1)
                upper = mid;
            else
                lower = mid;
            mid = (lower + upper) / 2;
        } while (upper - lower > 1);
        if (DB_CityCompare(r, DB_ReadWideIndexedRecord(mid)) == -1)
            position = mid;
        else if (DB_CityCompare(r, DB_ReadWideIndexedRecord(mid + 1)) == -1)
            position = mid + 1;
        else
            position = mid + 2;
    }
    index_.insert(index_.begin() + static_cast<std::ptrdiff_t>(position - 1), WideIndexEntry{source, number});
}

// Positions are 1-based; an out-of-range position gives a default record.
CityRecord AtlasEngine::DB_ReadWideIndexedRecord(std::size_t position) const {
    if (position < 1 || position > index_.size())
        return {};
    const WideIndexEntry& e = index_[position - 1];
    return DB_ReadPhysicalRecord(e.source, e.number);
}

// Record 3 starts at byte 200 and needs at least 300 bytes; number 0 and any record past the end
// give a default record.
CityRecord AtlasEngine::DB_ReadPhysicalRecord(std::uint16_t source, std::uint32_t number) const {
    const QByteArray& d = data(source);
    const qsizetype offset = (static_cast<qsizetype>(number) - 1) * 100;
    if (number < 1 || offset + 100 > d.size())
        return {};
    return CityRecord::fromBytes(std::string_view(d.constData() + offset, CityRecord::kSize));
}

// The file is written and flushed before memory is updated, so the bytes in memory never hold what
// the file refused. A mapped master exists only in a read-only engine, which returns at the first
// check, so d here owns its bytes. Writing past the end grows d, which is how appends work.
bool AtlasEngine::writeAt(std::uint16_t source, qint64 offset, const QByteArray& bytes) {
    if (!editable_)
        return false;
    QByteArray& d = data(source);
    if (!inMemory_) {
        QFile* f = file(source);
        if (!f || !f->seek(offset) || f->write(bytes) != bytes.size() || !f->flush())
            return false;
    }
    if (offset + bytes.size() > d.size())
        d.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), d.begin() + offset);
    return true;
}

// As with writeAt, the file is resized first and memory only follows once that succeeded.
bool AtlasEngine::resize(std::uint16_t source, qint64 size) {
    if (!editable_)
        return false;
    if (!inMemory_) {
        QFile* f = file(source);
        if (!f || !f->resize(size) || !f->flush())
            return false;
    }
    data(source).resize(size);
    return true;
}

// Replaces the companion index file atomically.
bool AtlasEngine::writeIndexes() {
    if (inMemory_)
        return true;
    const QString path = location_.supportFolder + QLatin1Char('/') + QLatin1String(kMasterIndexName);
    return platform::writeFileAtomically(path, encodeAtlasIndexes(indexes_)).ok;
}

// Only overwrites an existing record numbered 1 to count; new records go through
// DB_AppendUserRecord.
bool AtlasEngine::DB_WritePhysicalRecord(std::uint16_t source, std::uint32_t number,
                                         const CityRecord& record) {
    const std::uint32_t count = source == kUserAtlas ? userRecordCount() : masterRecordCount();
    if (number < 1 || number > count)
        return false;
    const std::string bytes = record.toBytes();
    return writeAt(source, (qint64{number} - 1) * 100,
                   QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Appends at the byte count, which is a whole number of records because every load cuts to whole
// records.
bool AtlasEngine::DB_AppendUserRecord(const CityRecord& record) {
    const std::string bytes = record.toBytes();
    return writeAt(kUserAtlas, user_.size(), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The last record is moved into the hole and the file shortened: with 5 records, deleting 2 copies
// record 5 into slot 2 and cuts the file to 400 bytes. Deleting the last record only shortens the
// file.
bool AtlasEngine::DB_DeleteUserRecord(std::uint32_t number) {
    const std::uint32_t m = userRecordCount();
    if (!editable_ || number < 1 || number > m)
        return false;
    if (number != m && !DB_WritePhysicalRecord(kUserAtlas, number, DB_ReadPhysicalRecord(kUserAtlas, m)))
        return false;
    return resize(kUserAtlas, (qint64{m} - 1) * 100);
}

// Same move-the-last scheme as the user atlas, after which the companion index is brought into
// line.
bool AtlasEngine::DB_DeleteMasterRecord(std::uint32_t number) {
    const std::uint32_t m = masterRecordCount();
    if (!editable_ || number < 1 || number > m)
        return false;
    if (number != m && !DB_WritePhysicalRecord(kMasterAtlas, number, DB_ReadPhysicalRecord(kMasterAtlas, m)))
        return false;
    if (!resize(kMasterAtlas, (qint64{m} - 1) * 100))
        return false;
    // The record that moved from the end takes the deleted one's number in both orders.
    for (auto* order : {&indexes_.byCity, &indexes_.byCountry}) {
        // With 5 records and number 2, entry 2 is removed from each order and every 5 becomes 2.
        order->erase(std::remove(order->begin(), order->end(), number), order->end());
        if (number != m)
            std::replace(order->begin(), order->end(), m, number);
    }
    // The zones go with their records: the last one's into the freed slot.
    if (indexes_.zoneOfRecord.size() == m) {
        // Only done when there is exactly one zone per record. When the last record itself is
        // deleted, the slot is copied onto itself and then popped.
        indexes_.zoneOfRecord[number - 1] = indexes_.zoneOfRecord[m - 1];
        indexes_.zoneOfRecord.pop_back();
    }
    // The result is that of writing the index; by then the records have already changed.
    return writeIndexes();
}

// The entry and its content are taken before the lock, because rereading the files under the lock
// may move records. A record that can no longer be found counts as deleted. The list is rebuilt
// whether or not the delete worked.
bool AtlasEngine::DB_DeleteRecord(std::size_t position) {
    if (position < 1 || position > index_.size())
        return false;
    const WideIndexEntry e = index_[position - 1];
    const CityRecord city = DB_ReadPhysicalRecord(e.source, e.number);
    const bool ok = underLock([&] {
        // Another program may have deleted it already.
        const auto n = findRecord(e.source, e.number, city);
        if (!n)
            return true;
        return e.source == kUserAtlas ? DB_DeleteUserRecord(*n) : DB_DeleteMasterRecord(*n);
    });
    DB_RebuildWideIndex();
    return ok;
}

int AtlasEngine::DB_CityCompare(const CityRecord& a, const CityRecord& b) const {
    return salatrix::DB_CityCompare(a, b, sortField_);
}

// A position out of range compares against the key of a default record.
int AtlasEngine::DB_QueryCompare(std::size_t position, const std::string& query) const {
    const CityRecord r = DB_ReadWideIndexedRecord(position);
    const std::string_view key = sortField_ == SortField::Country ? r.countryField() : r.cityField();
    return compareMacRomanPrefix(query, key);
}

// Two binary searches find the first and the last position whose key begins with the query.
// Example with key prefixes A, B, B, C and query B: the first search ends with mid 1 and takes 2;
// the second ends with mid 3, rejects 4 and takes 3; the count is 2.
void AtlasEngine::DB_Query(const std::string& query) {
    search_ = query;
    const std::size_t n = index_.size();
    if (query.empty()) {
        first_ = n == 0 ? 0 : 1;
        last_ = count_ = n;
        return;
    }
    if (n == 0) {
        first_ = last_ = count_ = 0;
        return;
    }
    auto matches = [&](std::size_t p) { return p >= 1 && p <= n && DB_QueryCompare(p, query) == 0; };

    std::size_t first = 0;
    {
        std::size_t lower = 1, upper = n, mid = (n + 1) / 2;
        do {
            // A query at or before the key moves upper down, so the search ends just before the
            // first match, or on it when that is position 1.
            if (DB_QueryCompare(mid, query) <= 0)
                upper = mid;
            else
                lower = mid;
            mid = (lower + upper) / 2;
        } while (upper - lower >= 2);
        if (matches(mid))
            first = mid;
        else if (matches(mid + 1))
            first = mid + 1;
    }
    std::size_t last = 0;
    {
        std::size_t lower = 1, upper = n, mid = (n + 1) / 2;
        do {
            // Only a query strictly before the key moves upper. Upper is therefore never a match
            // unless it is still n, which is why mid + 1 is tried first.
            if (DB_QueryCompare(mid, query) == -1)
                upper = mid;
            else
                lower = mid;
            mid = (lower + upper) / 2;
        } while (upper - lower >= 2);
        if (matches(mid + 1))
            last = mid + 1;
        else if (matches(mid))
            last = mid;
    }
    if (first == 0 && last == 0) {
        first_ = last_ = count_ = 0;
        return;
    }
    // Under a consistent ordering both searches succeed together; should one fail, the
    // result is the single position the other found.
    if (first == 0)
        first = last;
    if (last == 0)
        last = first;
    first_ = std::min(first, last);
    last_ = std::max(first, last);
    count_ = last_ - first_ + 1;
}

// A count of 0 reads "0 cities".
QString AtlasEngine::DB_UpdateResultsString() const {
    return count_ == 1 ? QStringLiteral("1 city") : QStringLiteral("%1 cities").arg(count_);
}

// Position 0 means a new city, and any position past the list is refused. The list is rebuilt
// whatever the outcome.
bool AtlasEngine::saveCity(std::size_t position, const CityRecord& record) {
    if (position > index_.size())
        return false;
    bool ok = false;
    if (position == 0) {
        ok = underLock([&] { return DB_AppendUserRecord(record); });
    } else {
        const WideIndexEntry e = index_[position - 1];
        const CityRecord before = DB_ReadPhysicalRecord(e.source, e.number);
        ok = underLock([&] {
            // A city another program deleted meanwhile comes back as the user saves it.
            const auto n = findRecord(e.source, e.number, before);
            if (!n)
                return DB_AppendUserRecord(record);
            if (e.source == kUserAtlas)
                return DB_WritePhysicalRecord(kUserAtlas, *n, record);
            // A changed master city is removed from the master atlas and appended to the user
            // atlas, so it moves between sources.
            return DB_DeleteMasterRecord(*n) && DB_AppendUserRecord(record);
        });
    }
    DB_RebuildWideIndex();
    return ok;
}

// The copy always goes to the user atlas, whichever atlas holds the original.
bool AtlasEngine::duplicateCity(std::size_t position) {
    if (position < 1 || position > index_.size())
        return false;
    const CityRecord city = DB_ReadWideIndexedRecord(position);
    const bool ok = underLock([&] { return DB_AppendUserRecord(city); });
    DB_RebuildWideIndex();
    return ok;
}

// The expected slot is tried first and then every record from 1 in order. With identical records,
// as duplicateCity makes, the first equal one is returned, and it has the same content.
std::optional<std::uint32_t> AtlasEngine::findRecord(std::uint16_t source, std::uint32_t number,
                                                     const CityRecord& city) const {
    if (DB_ReadPhysicalRecord(source, number) == city)
        return number;
    const std::uint32_t count = source == kUserAtlas ? userRecordCount() : masterRecordCount();
    for (std::uint32_t n = 1; n <= count; ++n) {
        if (DB_ReadPhysicalRecord(source, n) == city)
            return n;
    }
    return std::nullopt;
}

// lastError_ is cleared on each call. In-memory, read-only or user-atlas-less engines run the
// change directly, without lock or reload.
bool AtlasEngine::changeFiles(const std::function<bool()>& change) {
    lastError_.clear();
    if (inMemory_ || !userFile_ || !editable_)
        return change();
    // Another Salatrix (the desktop program and a second one, or the command line) may change
    // the atlas too: each change is made under the lock beside the user atlas, on the files as
    // they are now, so that neither loses what the other wrote.
    platform::FileLock lock(userFile_->fileName());
    // Waits up to lockWait_, which setLockWait can change.
    if (!lock.lock(lockWait_)) {
        lastError_ = lock.error();
        return false;
    }
    if (!reloadFiles()) {
        lastError_ =
            QStringLiteral("the atlas in \"%1\" could not be read again").arg(location_.supportFolder);
        return false;
    }
    const bool ok = change();
    // Gives a general message when the change failed without one.
    if (!ok && lastError_.isEmpty())
        lastError_ = QStringLiteral("the atlas in \"%1\" could not be written").arg(location_.supportFolder);
    return ok;
}

// Rereads each open file from its start with the same bound and whole-record cut; a file that is
// not open counts as reread. The master comes back as owned bytes, not mapped. The index is
// reloaded and rebuilt, possibly rewritten, when it no longer matches the record count.
bool AtlasEngine::reloadFiles() {
    auto reread = [](QFile* f, QByteArray& data) {
        if (!f)
            return true;
        if (!f->seek(0))
            return false;
        data = wholeRecords(readUpTo(*f, kMaxAtlasBytes));
        return true;
    };
    if (!reread(masterFile_.get(), master_) || !reread(userFile_.get(), user_))
        return false;
    if (masterFile_) {
        const QString indexPath =
            location_.supportFolder + QLatin1Char('/') + QLatin1String(kMasterIndexName);
        const platform::ReadResult r = platform::readFile(indexPath, kMaxIndexBytes);
        loadMasterIndexes(r.ok ? r.data : QByteArray());
    }
    return true;
}

} // namespace salatrix
