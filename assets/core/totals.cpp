#include "assets/core/totals.h"

#include <algorithm>

namespace tallymere {

namespace {

// The stored method texts each wedge counts (a former name counts in none).
const std::array<std::vector<std::string>, methodWedges>& wedgeMethods() {
    static const std::array<std::vector<std::string>, methodWedges> methods = {
        std::vector<std::string>{"None"},
        {"Straight Line"},
        {"Declining Balance (100%)", "Declining Balance (150%)"},
        {"Declining Balance (200%)"},
        {"Sum of Years Digits"},
        {"Specified % Per Yr"}};
    return methods;
}

int wedgeOf(const Value& method) {
    if (method.type() != Value::Type::String)
        return -1;
    const std::string& m = method.toString();
    const auto& all = wedgeMethods();
    for (int i = 0; i < methodWedges; ++i)
        if (std::find(all[static_cast<std::size_t>(i)].begin(), all[static_cast<std::size_t>(i)].end(), m) !=
            all[static_cast<std::size_t>(i)].end())
            return i;
    return -1;
}

template <class Map>
void eraseIf(Map& map, typename Map::iterator it, bool empty) {
    if (empty)
        map.erase(it);
}

// Entries by node in one array, with an open-addressing index over it: counting a large
// inventory makes an entry for every asset, and a table node of its own for each would cost an
// allocation per asset (and as many frees when the totals are counted again).
template <class Entry>
class NodeTable {
public:
    Entry* find(const ZVNode* n) {
        const std::size_t i = slotOf(n);
        return i == npos ? nullptr : &entries_[index_[i] - 1].second;
    }
    // The entry of n, made empty when there is none.
    Entry& operator[](const ZVNode* n) {
        if (Entry* e = find(n))
            return *e;
        if ((entries_.size() + 1) * 2 > index_.size())
            rehash(std::max<std::size_t>(64, index_.size() * 2));
        entries_.emplace_back(n, Entry{});
        place(entries_.size());
        return entries_.back().second;
    }
    void erase(const ZVNode* n) {
        std::size_t i = slotOf(n);
        if (i == npos)
            return;
        const std::uint32_t at = index_[i];
        // Backward-shift deletion: the entries after the hole that may move into it do.
        for (std::size_t j = (i + 1) & mask(); index_[j] != 0; j = (j + 1) & mask()) {
            const std::size_t home = start(entries_[index_[j] - 1].first);
            const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays) {
                index_[i] = index_[j];
                i = j;
            }
        }
        index_[i] = 0;
        // The last entry fills the place of the erased one.
        if (at != entries_.size()) {
            const std::size_t last = slotOf(entries_.back().first);
            entries_[at - 1] = std::move(entries_.back());
            index_[last] = at;
        }
        entries_.pop_back();
    }
    void reserve(std::size_t n) {
        entries_.reserve(n);
        std::size_t size = 64;
        while (size < 2 * n)
            size *= 2;
        if (size > index_.size())
            rehash(size);
    }

private:
    static constexpr std::size_t npos = ~std::size_t{0};
    std::size_t mask() const { return index_.size() - 1; }
    std::size_t start(const ZVNode* n) const {
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(n));
        h = (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9ULL;
        return static_cast<std::size_t>(h ^ (h >> 32)) & mask();
    }
    std::size_t slotOf(const ZVNode* n) const {
        if (index_.empty())
            return npos;
        for (std::size_t i = start(n);; i = (i + 1) & mask()) {
            if (index_[i] == 0)
                return npos;
            if (entries_[index_[i] - 1].first == n)
                return i;
        }
    }
    // Puts the entry at position at (counted from 1) into the index.
    void place(std::size_t at) {
        std::size_t i = start(entries_[at - 1].first);
        while (index_[i] != 0)
            i = (i + 1) & mask();
        index_[i] = static_cast<std::uint32_t>(at);
    }
    void rehash(std::size_t size) {
        index_.assign(size, 0);
        for (std::size_t at = 1; at <= entries_.size(); ++at)
            place(at);
    }

    std::vector<std::pair<const ZVNode*, Entry>> entries_;
    std::vector<std::uint32_t> index_; // positions in entries_ plus one; 0 for a free slot
};

} // namespace

const std::array<QString, methodWedges>& methodWedgeLabels() {
    static const std::array<QString, methodWedges> labels = {
        QStringLiteral("None"),
        QStringLiteral("Straight Line"),
        QStringLiteral("Declining Balance (100% and 150%)"),
        QStringLiteral("Declining Balance (200%)"),
        QStringLiteral("Sum of Years Digits"),
        QStringLiteral("Specified % Per Yr")};
    return labels;
}

// --- GroupTotals -------------------------------------------------------------------------------

void GroupTotals::addField(const FieldPair& key, const AssetField& f, int sign) {
    auto it = fields_.try_emplace(key).first;
    it->second.count += static_cast<std::uint32_t>(sign);
    if (isSummedCode(f.mathCode()))
        it->second.total.add(f.mathCode(), f.fieldNumberValue(), sign);
    eraseIf(fields_, it, it->second.count == 0);
}

void GroupTotals::addFigures(const AssetFigures& a, int sign) {
    const auto n = static_cast<std::uint32_t>(sign);
    const std::size_t d = a.disposed ? 1 : 0;
    assets_ += n;
    current_ += a.disposed ? 0u : n;
    if (sign > 0) {
        currentValue_[d].add(a.currentValue);
        initialValue_[d].add(a.initialValue);
    } else {
        currentValue_[d].remove(a.currentValue);
        initialValue_[d].remove(a.initialValue);
    }
    if (a.methodWedge >= 0)
        methods_[static_cast<std::size_t>(a.methodWedge)] += n;

    auto year = years_.try_emplace(a.year).first;
    YearTotals& y = year->second;
    (a.disposed ? y.disposed : y.current) += n;
    if (sign > 0) {
        y.initialValue.add(a.initialValue);
        y.currentValue.add(a.currentValue);
    } else {
        y.initialValue.remove(a.initialValue);
        y.currentValue.remove(a.currentValue);
    }
    eraseIf(years_, year, y.current == 0 && y.disposed == 0);
}

void GroupTotals::add(const GroupTotals& o, int sign) {
    const auto n = static_cast<std::uint32_t>(sign);
    auto apply = [sign](ExactSum& into, const ExactSum& from) {
        if (sign > 0)
            into.add(from);
        else
            into.remove(from);
    };
    assets_ += n * o.assets_;
    current_ += n * o.current_;
    for (std::size_t i = 0; i < 2; ++i) {
        apply(currentValue_[i], o.currentValue_[i]);
        apply(initialValue_[i], o.initialValue_[i]);
    }
    for (std::size_t i = 0; i < methods_.size(); ++i)
        methods_[i] += n * o.methods_[i];
    for (const auto& [year, from] : o.years_) {
        auto it = years_.try_emplace(year).first;
        YearTotals& y = it->second;
        y.current += n * from.current;
        y.disposed += n * from.disposed;
        apply(y.initialValue, from.initialValue);
        apply(y.currentValue, from.currentValue);
        eraseIf(years_, it, y.current == 0 && y.disposed == 0);
    }
    for (const auto& [pair, from] : o.fields_) {
        auto it = fields_.try_emplace(pair).first;
        it->second.count += n * from.count;
        it->second.total.integer += n * from.total.integer;
        apply(it->second.total.real, from.total.real);
        eraseIf(fields_, it, it->second.count == 0);
    }
}

std::uint32_t GroupTotals::totalLeafNodesWithFieldName(const QString& name) const {
    std::uint32_t count = 0;
    for (auto it = fields_.lower_bound(FieldPair{name, QString()});
         it != fields_.end() && it->first.fieldName == name; ++it)
        count += it->second.count;
    return count;
}

QStringList GroupTotals::listOfAllUniqueFieldNames() const {
    QStringList names;
    for (const auto& [pair, tally] : fields_)
        if (names.isEmpty() || names.back() != pair.fieldName)
            names << pair.fieldName;
    return names;
}

QStringList GroupTotals::sortedFieldNames() const {
    QStringList names = listOfAllUniqueFieldNames();
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

std::vector<FieldPair> GroupTotals::listOfAllUniqueFieldNamesAndMathCodes() const {
    std::vector<FieldPair> pairs;
    pairs.reserve(fields_.size());
    for (const auto& [pair, tally] : fields_)
        pairs.push_back(pair);
    return pairs;
}

QStringList GroupTotals::fieldNames(MathCode code) const {
    const QString name = mathCodeName(code);
    QStringList names;
    for (const auto& [pair, tally] : fields_)
        if (pair.fieldMathCode == name)
            names << pair.fieldName;
    return names;
}

Value GroupTotals::sumFieldNamed(MathCode code, const QString& name) const {
    const auto it = fields_.find(FieldPair{name, mathCodeName(code)});
    return it == fields_.end() ? FieldTotal().total(code) : it->second.total.total(code);
}

std::vector<FieldSummary> GroupTotals::listOfAllFieldsWithTotals(MathCode code) const {
    std::vector<FieldSummary> out;
    if (!isSummedCode(code))
        return out;
    const QString name = mathCodeName(code);
    for (const auto& [pair, tally] : fields_)
        if (pair.fieldMathCode == name)
            out.push_back({pair.fieldName, tally.total.total(code)});
    return out;
}

// --- InventoryTotals ---------------------------------------------------------------------------

struct InventoryTotals::State {
    QTimeZone zone = QTimeZone::systemTimeZone();
    std::vector<FieldPair> keys;
    std::map<FieldPair, int> keyIds;
    // The key of the field at each position of the list last read: assets mostly carry the same
    // fields in the same order, so one comparison finds the key.
    std::vector<int> recentKeys;

    // Entries are keyed by the node's address and hold its serial number, so an entry left
    // behind by a node that is gone can never be taken for a new node at the same address.
    struct Below {
        std::uint64_t node = 0;
        GroupTotals totals;
    };
    struct Own {
        std::uint64_t node = 0;
        AssetFigures figures;
    };
    // The totals under every group (in a map: references to them are handed out and stay
    // valid), the figures of every asset.
    std::unordered_map<const ZVNode*, Below> below;
    NodeTable<Own> own;

    int keyOf(const AssetField& f, std::size_t position) {
        if (position < recentKeys.size()) {
            const FieldPair& recent = keys[static_cast<std::size_t>(recentKeys[position])];
            // Names read from a document share their text, so most compare by address.
            auto same = [](const QString& a, const QString& b) {
                return a.size() == b.size() && (a.constData() == b.constData() || a == b);
            };
            if (same(recent.fieldName, f.fieldName()) && same(recent.fieldMathCode, f.fieldMathCode()))
                return recentKeys[position];
        }
        const auto [it, added] =
            keyIds.try_emplace(FieldPair{f.fieldName(), f.fieldMathCode()}, static_cast<int>(keys.size()));
        if (added)
            keys.push_back(it->first);
        if (position >= recentKeys.size())
            recentKeys.resize(position + 1);
        recentKeys[position] = it->second;
        return it->second;
    }

    // Calls f(key, field) for each field of a list.
    template <class F>
    void forEachKeyedField(const Value& list, F&& f) {
        std::size_t position = 0;
        forEachFieldIn(list, [&](const AssetField& field) { f(keyOf(field, position++), field); });
    }

    // The year of a date in the local zone. Offsets from UTC stay within 14 hours, so only a date
    // on the first or last day of a year in UTC can lie in another year locally; only those are
    // converted through the zone.
    int localYear(const Value& date) const {
        const qint64 ms = toCalendarDate(date).msecsSinceEpoch();
        constexpr qint64 dayMs = 86400000;
        const qint64 days = ms >= 0 ? ms / dayMs : -((-ms + dayMs - 1) / dayMs);
        const QDate utc = QDate::fromJulianDay(2440588 + days); // 1970-01-01
        if ((utc.month() == 12 && utc.day() == 31) || (utc.month() == 1 && utc.day() == 1))
            return QDateTime::fromMSecsSinceEpoch(ms, zone).date().year();
        return utc.year();
    }

    AssetFigures figuresOf(const ZVNode& a) const {
        // One pass over the asset's entries (kept sorted by name) finds the six it counts with.
        static const std::array<const std::string*, 6> wanted = {
            &key::assetCommencementDate, &key::assetCurrentValue, &key::assetDepreciationMethod,
            &key::assetDisposed,         &key::assetFields,       &key::assetInitialValue};
        static const Value none;
        std::array<const Value*, 6> found = {&none, &none, &none, &none, &none, &none};
        std::size_t w = 0;
        for (const auto& [name, value] : a.nodeData()) {
            while (w < wanted.size() && *wanted[w] < name)
                ++w;
            if (w == wanted.size())
                break;
            if (name == *wanted[w])
                found[w++] = &value;
        }
        AssetFigures f;
        if (found[0]->type() == Value::Type::Date)
            f.year = localYear(*found[0]);
        f.currentValue = static_cast<float>(found[1]->toReal());
        f.methodWedge = wedgeOf(*found[2]);
        f.disposed = found[3]->toBool();
        f.fields = *found[4];
        f.initialValue = static_cast<float>(found[5]->toReal());
        return f;
    }

    void add(GroupTotals& t, const AssetFigures& a, int sign) {
        t.addFigures(a, sign);
        forEachKeyedField(a.fields, [&](int k, const AssetField& f) {
            t.addField(keys[static_cast<std::size_t>(k)], f, sign);
        });
    }

    // Totals being counted, with the fields by their key: cheaper to add an asset to than
    // GroupTotals, which it becomes when its group is done.
    struct Tally {
        GroupTotals totals;
        std::vector<GroupTotals::FieldTally> fields; // by key

        void add(State& state, const AssetFigures& a) {
            totals.addFigures(a, 1);
            state.forEachKeyedField(a.fields, [&](int k, const AssetField& f) {
                if (static_cast<std::size_t>(k) >= fields.size())
                    fields.resize(static_cast<std::size_t>(k) + 1);
                auto& tally = fields[static_cast<std::size_t>(k)];
                ++tally.count;
                if (isSummedCode(f.mathCode()))
                    tally.total.add(f.mathCode(), f.fieldNumberValue(), 1);
            });
        }
        GroupTotals done(const std::vector<FieldPair>& keys) {
            GroupTotals t = std::move(totals);
            for (std::size_t k = 0; k < fields.size(); ++k) {
                if (fields[k].count == 0)
                    continue;
                auto& into = t.fields_[keys[k]];
                into.count += fields[k].count;
                into.total.integer += fields[k].total.integer;
                into.total.real.add(fields[k].total.real);
            }
            return t;
        }
    };

    static Below* find(std::unordered_map<const ZVNode*, Below>& map, const ZVNode& n) {
        auto it = map.find(&n);
        if (it == map.end())
            return nullptr;
        if (it->second.node != n.serial()) {
            map.erase(it);
            return nullptr;
        }
        return &it->second;
    }
    static Own* find(NodeTable<Own>& table, const ZVNode& n) {
        Own* entry = table.find(&n);
        if (entry && entry->node != n.serial()) {
            table.erase(&n);
            return nullptr;
        }
        return entry;
    }

    GroupTotals& belowOf(const ZVNode& n) {
        if (auto* b = find(below, n))
            return b->totals;
        auto& entry = below[&n];
        entry.node = n.serial();
        return entry.totals;
    }

    // Counts the subtree of top (top included, as the groups above it see it), making the
    // entries of every node in it. Fresh: the tables hold nothing yet (a rebuild), so there are
    // no entries of a node's former kind to drop.
    GroupTotals countSubtree(const ZVNode& top, bool fresh = false) {
        struct Frame {
            const ZVNode* node;
            std::size_t next = 0;
            Tally totals; // under the node
        };
        std::vector<Frame> stack;
        stack.push_back(Frame{&top, 0, {}});
        GroupTotals result;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next < frame.node->children().size()) {
                const ZVNode* child = frame.node->children()[frame.next++].get();
                if (!child)
                    continue;
                if (child->isLeaf() && child->children().empty()) {
                    auto& entry = own[child];
                    entry.node = child->serial();
                    entry.figures = figuresOf(*child);
                    frame.totals.add(*this, entry.figures);
                    if (!fresh)
                        below.erase(child);
                } else {
                    stack.push_back(Frame{child, 0, {}});
                }
                continue;
            }
            Frame done = std::move(stack.back());
            stack.pop_back();
            GroupTotals under = done.totals.done(keys);
            GroupTotals seen = under;
            if (done.node->isLeaf()) {
                auto& entry = own[done.node];
                entry.node = done.node->serial();
                entry.figures = figuresOf(*done.node);
                add(seen, entry.figures, 1);
            } else if (!fresh) {
                own.erase(done.node);
            }
            below[done.node] = {done.node->serial(), std::move(under)};
            if (stack.empty())
                result = std::move(seen);
            else
                stack.back().totals.totals.add(seen, 1);
        }
        return result;
    }

    // What a node and its subtree add to the groups above, from the entries.
    GroupTotals countedOf(const ZVNode& n) {
        GroupTotals t;
        if (auto* b = find(below, n))
            t = b->totals;
        if (auto* o = find(own, n))
            add(t, o->figures, 1);
        return t;
    }

    void forget(const ZVNode& top) {
        std::vector<const ZVNode*> stack{&top};
        while (!stack.empty()) {
            const ZVNode* n = stack.back();
            stack.pop_back();
            below.erase(n);
            own.erase(n);
            for (const auto& c : n->children())
                if (c)
                    stack.push_back(c.get());
        }
    }
};

InventoryTotals::InventoryTotals() : d(std::make_unique<State>()) {}
InventoryTotals::~InventoryTotals() = default;

namespace {

// The nodes above n up to root (n excluded, root included); empty when n does not hang under
// root.
std::vector<const ZVNode*> pathToRoot(const ZVNode& n, const ZVNode* root) {
    std::vector<const ZVNode*> path;
    // A bound on the climb, so parent links that loop (never made by the program) end it.
    constexpr std::size_t bound = 1u << 20;
    for (auto p = n.nodeParent(); p && path.size() < bound; p = p->nodeParent()) {
        path.push_back(p.get());
        if (p.get() == root)
            return path;
    }
    return {};
}

} // namespace

void InventoryTotals::rebuild(const NodePtr& root) {
    d = std::make_unique<State>();
    root_ = root;
    if (!root_)
        return;
    std::size_t nodes = 0;
    std::vector<const ZVNode*> stack{root_.get()};
    while (!stack.empty()) {
        const ZVNode* n = stack.back();
        stack.pop_back();
        ++nodes;
        for (const auto& c : n->children())
            if (c)
                stack.push_back(c.get());
    }
    d->own.reserve(nodes);
    d->countSubtree(*root_, true);
}

const GroupTotals& InventoryTotals::of(const ZVNode& node) const {
    static const GroupTotals none;
    if (const auto* b = State::find(d->below, node))
        return b->totals;
    return none;
}

const GroupTotals& InventoryTotals::all() const {
    static const GroupTotals none;
    return root_ ? of(*root_) : none;
}

void InventoryTotals::assetChanged(const ZVNode& node) {
    if (!root_)
        return;
    const auto path = pathToRoot(node, root_.get());
    if (path.empty() && &node != root_.get())
        return;
    auto* own = State::find(d->own, node);
    const bool plain = node.isLeaf() && node.children().empty() && !State::find(d->below, node);
    if (plain && own) {
        AssetFigures now = d->figuresOf(node);
        for (const ZVNode* a : path) {
            GroupTotals& t = d->belowOf(*a);
            d->add(t, own->figures, -1);
            d->add(t, now, 1);
        }
        own->figures = std::move(now);
        return;
    }
    // The kind of the node changed, or it was never counted: count its subtree again.
    const GroupTotals before = d->countedOf(node);
    d->forget(node);
    const GroupTotals after = d->countSubtree(node);
    for (const ZVNode* a : path) {
        GroupTotals& t = d->belowOf(*a);
        t.add(before, -1);
        t.add(after, 1);
    }
}

void InventoryTotals::nodeInserted(const ZVNode& node) {
    if (!root_)
        return;
    const auto path = pathToRoot(node, root_.get());
    if (path.empty())
        return;
    const GroupTotals counted = d->countSubtree(node);
    for (const ZVNode* a : path)
        d->belowOf(*a).add(counted, 1);
}

void InventoryTotals::nodeRemoved(const ZVNode& node, const ZVNode& formerParent) {
    if (!root_)
        return;
    std::vector<const ZVNode*> path = pathToRoot(formerParent, root_.get());
    if (path.empty() && &formerParent != root_.get())
        return;
    path.insert(path.begin(), &formerParent);
    const GroupTotals counted = d->countedOf(node);
    for (const ZVNode* a : path)
        d->belowOf(*a).add(counted, -1);
    d->forget(node);
}

GroupTotals InventoryTotals::walkedTotalsOf(const ZVNode& node) {
    State state;
    GroupTotals t;
    forEachLeaf(node, [&](ZVNode& a) { state.add(t, state.figuresOf(a), 1); });
    return t;
}

} // namespace tallymere
