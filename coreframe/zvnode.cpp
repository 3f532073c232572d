/*
 * Keeps a document's outline as a tree of ZVNode objects. Each node owns its children and holds a
 * weak link to its parent, and keeps its named values in a ZVNodeData that stays sorted by name
 * and shares its entries until something writes to them. Identifiers come from one shared
 * ZVNodeIDMaker fed by the services' clock. Reading a file goes through a ZVNodeReading on the
 * same thread: initWithCoder notes each decoded node there, adopt() runs adoptTree to check the
 * tree and rebuild parent links from the child lists, and the end of the reading cuts every noted
 * node that no adopted root reaches.
 */
#include "coreframe/zvnode.h"

#include "platform/services.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <deque>
#include <stdexcept>
#include <unordered_set>

namespace {

// Nodes read from an archive take the identifier it holds.
const bool registered = [] {
    // Runs once during static initialisation and ties the archive name ZVNode to a factory that
    // builds Unread nodes, so decoding a node never draws an identifier from the clock.
    platform::ArchiveClassRegistry::registerClass(ZVNode::className,
                                                  [] { return std::make_shared<ZVNode>(ZVNode::Unread{}); });
    return true;
}();

// Lets std::lower_bound compare a stored name with a string_view key directly, so a look-up builds
// no string.
bool lessName(const ZVNodeData::value_type& entry, std::string_view name) {
    return std::string_view(entry.first) < name;
}

// The text of a new entry's name, shared with the last entries made under the same name: the
// nodes of a document carry the same few names, so they then hold one text each, not one per
// node, and walks over many nodes compare names that are already at hand.
platform::SharedString sharedName(std::string_view name) {
    // Names longer than 48 characters skip the table and get text of their own.
    if (name.size() > 48)
        return platform::SharedString(name);
    // The table is per thread, so it needs no lock. Each slot holds the last name hashed to it,
    // and a different name simply overwrites it, so colliding names alternate but every result is
    // still the right text.
    thread_local std::vector<platform::SharedString> recent(256);
    std::size_t h = std::hash<std::string_view>()(name);
    // Folds high hash bits into the low ones, then masks to a slot from 0 to 255.
    platform::SharedString& slot = recent[(h ^ (h >> 17)) & 255];
    if (std::string_view(slot) != name)
        slot = platform::SharedString(name);
    return slot;
}

// Whether a data value is or holds a node (looked for a few levels down).
bool holdsNode(const platform::ArchiveValue& value, int depth) {
    using Type = platform::ArchiveValue::Type;
    // Past 16 levels the value counts as holding a node, so adoptTree drops such an entry without
    // searching further.
    if (depth > 16)
        return true; // nothing the programs store nests this deep
    switch (value.type()) {
    case Type::Object:
        // Only ZVNode objects count; other records are not searched inside.
        return value.toObjectOf<ZVNode>() != nullptr;
    case Type::Array:
        return std::any_of(value.toArray().begin(), value.toArray().end(),
                           [depth](const auto& v) { return holdsNode(v, depth + 1); });
    case Type::Dictionary:
        return std::any_of(value.toDictionary().begin(), value.toDictionary().end(),
                           [depth](const auto& e) { return holdsNode(e.second, depth + 1); });
    default:
        return false;
    }
}

} // namespace

ZVNodeData ZVNodeData::fromDictionary(const Value& dictionary) {
    ZVNodeData data;
    const auto shared = dictionary.sharedDictionary();
    if (!shared || shared->empty())
        return data;
    // Looks for an adjacent pair that is not strictly ascending, such as b then a, or a repeated
    // a. If none is found, the dictionary already keeps ZVNodeData's order and is shared, not
    // copied.
    const bool sorted = std::adjacent_find(shared->begin(), shared->end(), [](const auto& a, const auto& b) {
                            return !(a.first < b.first);
                        }) == shared->end();
    if (sorted) {
        data.entries_ = shared;
        return data;
    }
    // Otherwise set() puts each entry in its sorted place, so entries b:1, a:2, b:3 become a:2,
    // b:3.
    for (const auto& [name, value] : *shared)
        data.set(name, value);
    return data;
}

ZVNodeData::Value ZVNodeData::toDictionary() const {
    // A null pointer means no entries, so an empty dictionary is made for it.
    if (!entries_)
        return Value(Entries{});
    return Value(entries_);
}

const ZVNodeData::Entries& ZVNodeData::entries() const {
    static const Entries none;
    // The static empty list lets the const iterators work on data that never held entries, without
    // allocating.
    return entries_ ? *entries_ : none;
}

// Copy-on-write: creates the entries on first write, copies them while another ZVNodeData or
// dictionary value also holds them, and otherwise changes them in place. Every mutating member
// goes through here.
ZVNodeData::Entries& ZVNodeData::own() {
    // Entries made here are never const, so a sole owner may change them in place.
    if (!entries_)
        entries_ = std::make_shared<Entries>();
    else if (entries_.use_count() > 1)
        entries_ = std::make_shared<Entries>(*entries_);
    return const_cast<Entries&>(*entries_);
}

ZVNodeData::const_iterator ZVNodeData::find(std::string_view name) const {
    const auto it = std::lower_bound(begin(), end(), name, lessName);
    return it != end() && std::string_view(it->first) == name ? it : end();
}

ZVNodeData::iterator ZVNodeData::find(std::string_view name) {
    // The const overload finds the match as an offset without forcing a copy. begin() then makes
    // the entries this data's own, possibly copying them, and the same offset points into the
    // result.
    const auto at = static_cast<const ZVNodeData&>(*this).find(name) - cbegin();
    return begin() + at;
}

const ZVNodeData::Value* ZVNodeData::get(std::string_view name) const {
    const auto it = find(name);
    return it == end() ? nullptr : &it->second;
}

const ZVNodeData::Value& ZVNodeData::at(std::string_view name) const {
    if (const Value* v = get(name))
        return *v;
    throw std::out_of_range("no entry named " + std::string(name));
}

// New names get their text through sharedName, so repeated names across nodes hold one text.
ZVNodeData::Value& ZVNodeData::operator[](std::string_view name) {
    Entries& e = own();
    auto it = std::lower_bound(e.begin(), e.end(), name, lessName);
    if (it == e.end() || std::string_view(it->first) != name)
        it = e.emplace(it, sharedName(name), Value());
    return it->second;
}

// Takes the caller's SharedString as it is, not through sharedName; copy() relies on this to reuse
// each key's text from the node being copied.
void ZVNodeData::set(platform::SharedString name, Value value) {
    Entries& e = own();
    auto it = std::lower_bound(e.begin(), e.end(), std::string_view(name), lessName);
    if (it != e.end() && it->first == name)
        it->second = std::move(value);
    else
        e.emplace(it, std::move(name), std::move(value));
}

ZVNodeData::iterator ZVNodeData::erase(const_iterator at) {
    // The offset is taken before own(), because own() may replace the entries and leave the given
    // iterator pointing into the old ones.
    const auto index = at - cbegin();
    Entries& e = own();
    return e.erase(e.begin() + index);
}

std::size_t ZVNodeData::erase(std::string_view name) {
    // The const find leaves shared entries alone when the name is absent; only an actual removal
    // makes them this data's own.
    const auto it = static_cast<const ZVNodeData&>(*this).find(name);
    if (it == cend())
        return 0;
    erase(it);
    return 1;
}

std::string ZVNodeIDMaker::next(const QDateTime& now) {
    // Rebuilds the local date and time as UTC, which keeps the wall-clock digits but drops the
    // zone, so a repeated hour compares as going back. For example, if the last identifier was
    // 10:00:00.500 and the clock reads 10:00:00.500 again, the result is 10:00:00.501.
    const QDateTime local = now.toLocalTime();
    QDateTime wall(local.date(), local.time(), Qt::UTC);
    if (last_.isValid() && wall <= last_)
        wall = last_.addMSecs(1);
    last_ = wall;
    // Produces seventeen digits: year through seconds, then three digits of milliseconds.
    return wall.toString(QStringLiteral("yyyyMMddHHmmsszzz")).toStdString();
}

ZVNodeIDMaker& ZVNodeIDMaker::shared() {
    // One maker serves the whole program, so identifiers increase across all nodes, not per tree.
    static ZVNodeIDMaker maker;
    return maker;
}

// Each default-constructed node takes an identifier, which advances the shared maker.
ZVNode::ZVNode() : id_(makeNodeID()) {}

std::uint64_t ZVNode::nextSerial() {
    // Each call only needs a distinct number, so relaxed ordering is enough.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

ZVNode::~ZVNode() = default;

ZVNode::Ptr ZVNode::create() {
    return std::make_shared<ZVNode>();
}

// The given children get no parent link to the new node; only insertChild and insertChildren set
// those.
ZVNode::Ptr ZVNode::create(Data data, std::optional<bool> leaf, Children children) {
    auto node = std::make_shared<ZVNode>();
    node->data_ = std::move(data);
    node->leaf_ = leaf;
    node->children_ = std::move(children);
    return node;
}

ZVNode::Ptr ZVNode::nodeWithData(Data data, std::optional<bool> leaf) {
    return create(std::move(data), leaf, {});
}

ZVNode::Ptr ZVNode::copy() const {
    Data data;
    // set() reuses each key's shared text; only the values are copied deeply.
    for (const auto& [key, value] : data_)
        data.set(key, deepCopy(value));
    auto node = create(std::move(data), leaf_, {});
    // A node with children is copied with a copy of its whole subtree, so that no node ever
    // sits in two trees at once.
    Children children;
    children.reserve(children_.size());
    // Recursive, one call level per tree level below this node.
    for (const auto& child : children_)
        children.push_back(child->copy());
    // insertChildren also points each copied child's parent link at the new node.
    node->insertChildren(children, 0);
    return node;
}

void ZVNode::replaceIDWithNewID() {
    id_ = makeNodeID();
}

std::string ZVNode::makeNodeID() {
    return ZVNodeIDMaker::shared().next(platform::Services::clock().now());
}

// A static null Value lets a missing key return a reference without storing anything.
const ZVNode::Value& ZVNode::objectForKey(std::string_view key) const {
    static const Value none;
    const Value* v = data_.get(key);
    return v ? *v : none;
}

void ZVNode::setObject(Value value, std::string_view key) {
    // operator[] adds an absent key, so any write first makes this node's entries its own.
    data_[key] = std::move(value);
}

// A linear scan that compares addresses, so a node with equal data or an equal identifier does not
// match.
std::optional<std::size_t> ZVNode::indexOfChild(const ZVNode* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return i;
    return std::nullopt;
}

void ZVNode::insertChild(const Ptr& child, std::size_t index) {
    if (!child)
        return;
    // An index past the end is a caller's mistake; appending is the harmless reading of it.
    index = std::min(index, children_.size());
    // A child taken from another node is not removed from that node's list; only its parent link
    // changes.
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
    child->parent_ = weak_from_this();
}

void ZVNode::insertChildren(const Children& nodes, std::size_t index) {
    // For example, children A, B with nodes X, Y inserted at 1 give A, X, Y, B. Null nodes are
    // skipped and use up no position.
    index = std::min(index, children_.size());
    for (const auto& node : nodes)
        if (node)
            children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index++), node);
    for (const auto& child : children_)
        child->parent_ = weak_from_this();
}

void ZVNode::removeChild(const Ptr& child) {
    // The guard leaves the parent link of a node that is not a child untouched.
    if (indexOfChild(child))
        _removeChildrenIdenticalTo({child});
}

void ZVNode::_removeChildrenIdenticalTo(const Children& nodes) {
    for (const auto& node : nodes)
        if (node)
            node->parent_.reset();
    // std::erase removes every occurrence of each node, not just the first.
    for (const auto& node : nodes)
        std::erase(children_, node);
}

void ZVNode::removeChildren() {
    children_.clear();
}

void ZVNode::removeFromParent() {
    // shared_from_this needs this node to be owned by a shared_ptr.
    if (auto parent = nodeParent())
        parent->removeChild(shared_from_this());
}

bool ZVNode::isDescendantOfNode(const ZVNode* node) const {
    if (!node)
        return false;
    // A tree read from outside is checked by adoptTree, but never trust a parent chain to end.
    std::unordered_set<const ZVNode*> seen;
    const ZVNode* current = this;
    Ptr keep; // holds the node being looked at while its child's link is followed
    while (current) {
        if (current == node)
            return true;
        // Meeting a node a second time means the parent chain loops, and the answer is false.
        if (!seen.insert(current).second)
            return false;
        keep = current->parent_.lock();
        current = keep.get();
    }
    return false;
}

bool ZVNode::isDescendantOfNodeInArray(const Children& nodes) const {
    return std::any_of(nodes.begin(), nodes.end(),
                       [this](const Ptr& n) { return isDescendantOfNode(n.get()); });
}

// For example, given C (a child of A), then A, then B: C climbs to A, both leave the queue and A
// is chosen; B is chosen next, giving A, B. Each queue look-up is a linear scan.
ZVNode::Children ZVNode::minimumNodeCoverFromNodesInArray(const Children& nodes) {
    Children result;
    std::deque<Ptr> queue(nodes.begin(), nodes.end());
    auto inQueue = [&queue](const ZVNode* n) {
        return std::any_of(queue.begin(), queue.end(), [n](const Ptr& q) { return q.get() == n; });
    };
    auto removeFromQueue = [&queue](const ZVNode* n) {
        auto it = std::find_if(queue.begin(), queue.end(), [n](const Ptr& q) { return q.get() == n; });
        if (it != queue.end())
            queue.erase(it);
    };
    while (!queue.empty()) {
        Ptr node = queue.front();
        queue.pop_front();
        if (!node)
            continue;
        // Climbs while the parent is also waiting in the queue; each lower node leaves the queue
        // as the climb passes it.
        for (Ptr parent = node->nodeParent(); parent && inQueue(parent.get()); parent = node->nodeParent()) {
            removeFromQueue(node.get());
            node = parent;
        }
        // A node under one already chosen adds nothing to the cover.
        if (!node->isDescendantOfNodeInArray(result))
            result.push_back(node);
        removeFromQueue(node.get());
    }
    return result;
}

int ZVNode::compare(const ZVNode& other) const {
    // Looked up in place: sorting compares names many times and copies none of them.
    auto name = [](const ZVNode& node) -> const std::string& {
        return node.objectForKey("itemName").toString();
    };
    const int c = name(*this).compare(name(other));
    // Only the sign of std::string::compare matters, so it is clamped to -1, 0 or 1.
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

void ZVNode::recursiveSortChildren() {
    // stable_sort keeps equal names in their order; the recursion goes one level per call.
    std::stable_sort(children_.begin(), children_.end(),
                     [](const Ptr& a, const Ptr& b) { return a->compare(*b) < 0; });
    for (const auto& child : children_)
        child->recursiveSortChildren();
}

bool ZVNode::adoptTree(const Ptr& root, std::string* why, std::size_t maxDepth) {
    if (!root) {
        if (why)
            *why = "the tree has no root";
        return false;
    }
    const char* problem = nullptr;
    // seen also ends up listing every node reached, which the parent-link pass below walks.
    std::unordered_set<ZVNode*> seen{root.get()};
    // Depth-first with an explicit stack: a deep file must not exhaust the call stack here.
    std::vector<std::pair<ZVNode*, std::size_t>> stack{{root.get(), 0}};
    while (!stack.empty() && !problem) {
        // The root has depth 0, and a node is refused when popped at depth maxDepth + 1. With the
        // default of 1000, the root plus 1000 levels below it pass.
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > maxDepth) {
            problem = "the tree is nested too deeply";
            break;
        }
        for (const auto& child : node->children_) {
            if (!child) {
                problem = "a node has an empty child";
                break;
            }
            // A node listed twice and a cycle both show up here, since a cycle leads back to a
            // node already seen.
            if (!seen.insert(child.get()).second) {
                problem = "a node appears more than once in the tree";
                break;
            }
            stack.emplace_back(child.get(), depth + 1);
        }
    }
    if (problem) {
        // The tree is refused. Cut every child list so that a cycle of owning references in
        // it can not keep the nodes alive after the caller lets go of the root.
        std::vector<ZVNode*> all{root.get()};
        std::unordered_set<ZVNode*> reached{root.get()};
        // keep owns every reached child, so clearing a child list never frees a node still waiting
        // in all.
        std::vector<Ptr> keep;
        while (!all.empty()) {
            ZVNode* node = all.back();
            all.pop_back();
            for (const auto& child : node->children_)
                if (child && reached.insert(child.get()).second) {
                    keep.push_back(child);
                    all.push_back(child.get());
                }
            node->children_.clear();
        }
        if (why)
            *why = problem;
        return false;
    }
    // The structure is sound; make the back references agree with it.
    for (ZVNode* node : seen) {
        for (const auto& child : node->children_)
            child->parent_ = node->weak_from_this();
        erase_if(node->data_, [](const auto& entry) { return holdsNode(entry.second, 0); });
    }
    // The adopted root has no parent, whatever the file said.
    root->parent_.reset();
    return true;
}

void ZVNode::cut() {
    children_.clear();
    data_.clear();
    parent_.reset();
}

// A thread-local pointer to the innermost live reading on this thread; nodes decoded on other
// threads are not noted in it.
ZVNodeReading*& ZVNodeReading::current() {
    thread_local ZVNodeReading* reading = nullptr;
    return reading;
}

// Readings nest like a stack: each remembers the one before, and its destructor restores that one,
// so readings must end in the reverse order they began.
ZVNodeReading::ZVNodeReading() : previous_(current()) {
    current() = this;
}

ZVNodeReading::~ZVNodeReading() {
    current() = previous_;
    // Gathers every node reachable from the adopted roots; the set also stops repeats.
    std::unordered_set<const ZVNode*> kept;
    for (const auto& root : kept_) {
        std::vector<const ZVNode*> stack{root.get()};
        while (!stack.empty()) {
            const ZVNode* node = stack.back();
            stack.pop_back();
            if (!kept.insert(node).second)
                continue;
            for (const auto& child : node->children())
                stack.push_back(child.get());
        }
    }
    // Hold every stray node while cutting, so none is freed halfway through the loop.
    std::vector<ZVNode::Ptr> strays;
    // read_ holds weak links, so nodes already freed are skipped and the reading never kept any
    // node alive.
    for (const auto& weak : read_)
        if (auto node = weak.lock(); node && !kept.count(node.get()))
            strays.push_back(std::move(node));
    for (const auto& node : strays)
        node->cut();
}

bool ZVNodeReading::adopt(const ZVNode::Ptr& root, std::string* why, std::size_t maxDepth) {
    // Only a tree that passes is kept; a refused tree has already been cut by adoptTree.
    if (!ZVNode::adoptTree(root, why, maxDepth))
        return false;
    kept_.push_back(root);
    return true;
}

void ZVNode::encodeWithCoder(platform::KeyedArchiver& coder) const {
    // The parent is written as an object reference, so the keyed archiver stores each node once.
    if (auto parent = nodeParent())
        coder.encodeObject(Value(std::static_pointer_cast<platform::Archivable>(parent)));
    else
        coder.encodeObject(Value());

    Value::Array kids;
    kids.reserve(children_.size());
    for (const auto& child : children_)
        kids.emplace_back(std::static_pointer_cast<platform::Archivable>(child));
    coder.encodeObject(Value(std::move(kids)).setClassName("NSMutableArray"));

    // The entries themselves, not a copy of them.
    coder.encodeObject(data_.toDictionary().setClassName("NSMutableDictionary"));

    // An unset leaf flag is written as null, and initWithCoder reads anything that is not a number
    // back as unset.
    coder.encodeObject(leaf_ ? Value(*leaf_) : Value());
    coder.encodeObject(Value(id_));
}

void ZVNode::initWithCoder(platform::KeyedUnarchiver& coder) {
    // The node is noted before the rest is decoded, so a node decoded during this call is noted
    // after it.
    if (ZVNodeReading* reading = ZVNodeReading::current())
        reading->read_.push_back(weak_from_this());
    // The five values carry no keys, so they must be read in exactly the order encodeWithCoder
    // writes them; changing one side means changing the other.
    const Value parent = coder.decodeObject();
    const Value kids = coder.decodeObject();
    const Value dict = coder.decodeObject();
    const Value leaf = coder.decodeObject();
    const Value id = coder.decodeObject();

    // The parent from the file is taken as it stands; adoptTree later replaces it from the child
    // lists.
    setNodeParent(parent.toObjectOf<ZVNode>());

    Children children;
    // Entries that are not ZVNode objects are dropped from the children.
    for (const auto& v : kids.toArray())
        if (auto child = v.toObjectOf<ZVNode>())
            children.push_back(std::move(child));
    setChildren(std::move(children));

    // Shared with the dictionary read, not copied.
    setNodeData(Data::fromDictionary(dict));

    setNodeLeaf(leaf.isNumber() ? std::optional<bool>(leaf.toBool()) : std::nullopt);
    setNodeID(id.toSharedString());
}

ZVNode::Value ZVNode::deepCopy(const Value& value) {
    switch (value.type()) {
    case Value::Type::Array: {
        Value::Array out;
        for (const auto& v : value.toArray())
            out.push_back(deepCopy(v));
        // The class name is kept so the copy archives under the same name as the original.
        return Value(std::move(out)).setClassName(value.className());
    }
    case Value::Type::Dictionary: {
        Value::Dictionary out;
        for (const auto& [k, v] : value.toDictionary())
            out.emplace_back(k, deepCopy(v));
        return Value(std::move(out)).setClassName(value.className());
    }
    case Value::Type::Object: {
        // Copies a record by encoding it into a new archive and decoding it back; if the archive
        // cannot be reopened, the result is a null value.
        platform::KeyedArchiver archiver;
        archiver.encodeObject("root", value);
        std::string error;
        auto reader = platform::KeyedUnarchiver::open(archiver.finishBinary(), &error);
        return reader ? reader->decodeObject("root") : Value();
    }
    default:
        // Strings, numbers, dates and data can not be changed in place: sharing them is safe.
        return value;
    }
}
