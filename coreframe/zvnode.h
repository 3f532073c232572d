// ZVNode: the general tree node. A document is one tree of them: an invisible root, inner nodes
// (groups) and leaves. The node knows nothing about what it carries; it holds a dictionary of
// named values, a leaf flag, an identifier, a link to its parent and an ordered list of
// children, and offers the structural operations an outline needs.
//
// Ownership: a parent owns its children (shared pointers); the parent link is a non-owning
// back reference (a weak pointer), so a tree frees itself when its root goes. Nodes must live
// in a std::shared_ptr (make them with create(), nodeWithData() or copy()): the parent links
// and the archive references are taken from that shared pointer.
//
// Archiving: a node writes five values without keys, in this order: parent, children, data,
// leaf flag, identifier. The parent is a reference into the same object graph, so the keyed
// archiver stores every node once and a tree read back has its parent links restored.
#pragma once

#include "platform/plist/keyedarchive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

// Hands out node identifiers: the local wall-clock time as "%Y%m%d%H%M%S%F" (17 digits), each
// greater than the one before. Two nodes made in the same millisecond would otherwise share an
// identifier; when the clock has not moved on (or went back, or the hour repeats as daylight
// saving ends) the next millisecond after the last identifier is used instead.
class ZVNodeIDMaker {
public:
    std::string next(const QDateTime& now);
    // The maker used by every node of the program, reading the services' clock.
    static ZVNodeIDMaker& shared();

private:
    QDateTime last_; // wall-clock time of the last identifier, held without a time zone
};

// A node's named values, kept sorted by name (each name once), with the look-ups of a map. The
// entries are shared with what they were made from (the dictionary an archive read, a copy of
// another node's data) until one side changes them: reading a document builds no second copy of
// any node's data, and copying data copies a pointer.
class ZVNodeData {
public:
    using Value = platform::ArchiveValue;
    using Entries = platform::ArchiveValue::Dictionary;
    using value_type = Entries::value_type;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    ZVNodeData() = default;
    // A name given twice keeps its last value.
    ZVNodeData(std::initializer_list<value_type> entries) : ZVNodeData(entries.begin(), entries.end()) {}
    template <class It>
    ZVNodeData(It first, It last) {
        for (; first != last; ++first)
            (*this)[std::string_view(first->first)] = first->second;
    }
    // The entries of a dictionary value, shared with it when they are sorted and each name comes
    // once (as the archive writes them); otherwise sorted into entries of their own, the last
    // value of a repeated name kept. Any other value gives no entries.
    static ZVNodeData fromDictionary(const Value& dictionary);
    // The entries as a dictionary value that shares them.
    Value toDictionary() const;

    std::size_t size() const { return entries_ ? entries_->size() : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return entries().begin(); }
    const_iterator end() const { return entries().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    // Iterators that can change the entries: the entries become this data's own first.
    iterator begin() { return own().begin(); }
    iterator end() { return own().end(); }

    const_iterator find(std::string_view name) const;
    iterator find(std::string_view name);
    bool contains(std::string_view name) const { return find(name) != end(); }
    std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
    // The value of a name; nullptr when absent.
    const Value* get(std::string_view name) const;
    // The value of a name; std::out_of_range when absent.
    const Value& at(std::string_view name) const;

    // The value of a name, added as null when absent.
    Value& operator[](std::string_view name);
    void set(platform::SharedString name, Value value);
    iterator erase(const_iterator at);
    std::size_t erase(std::string_view name);
    void clear() { entries_.reset(); }

    template <class Pred>
    friend std::size_t erase_if(ZVNodeData& data, Pred pred) {
        const auto hit = std::find_if(data.cbegin(), data.cend(), pred);
        if (hit == data.cend())
            return 0; // nothing to remove: the entries stay shared
        return std::erase_if(data.own(), pred);
    }

    bool operator==(const ZVNodeData& other) const { return entries() == other.entries(); }

private:
    const Entries& entries() const;
    Entries& own();
    std::shared_ptr<const Entries> entries_;
};

class ZVNode : public platform::Archivable, public std::enable_shared_from_this<ZVNode> {
public:
    using Ptr = std::shared_ptr<ZVNode>;
    using Value = platform::ArchiveValue;
    // The payload: text, numbers, booleans, dates, data (image bytes), lists of records ...
    // anything the keyed archive can hold.
    using Data = ZVNodeData;
    using Children = std::vector<Ptr>;

    // The name the keyed archive records for a node.
    static constexpr const char* className = "ZVNode";

    // An empty group: no children, no data, no leaf flag, no parent, a new identifier.
    // Public for the archive's class registry; everyone else uses create().
    ZVNode();
    // A node about to be read from an archive: it gets the identifier the archive holds, so none
    // is made for it.
    struct Unread {};
    explicit ZVNode(Unread) {}
    ~ZVNode() override;
    ZVNode(const ZVNode&) = delete;
    ZVNode& operator=(const ZVNode&) = delete;

    static Ptr create();
    // initWithData:nodeType:children: the children keep their parent links as they are.
    static Ptr create(Data data, std::optional<bool> leaf, Children children);
    static Ptr nodeWithData(Data data, std::optional<bool> leaf);

    // A new node with this node's data and leaf flag, no parent and a new identifier. The data
    // are copied deeply: records held in the data (lists of fields, pictures) are the copy's
    // own. Children are copied the same way, so a copied group holds a copy of its subtree.
    Ptr copy() const;
    void replaceIDWithNewID();

    // A new identifier from the services' clock through the shared maker.
    static std::string makeNodeID();

    // Accessors.
    Ptr nodeParent() const { return parent_.lock(); }
    void setNodeParent(const Ptr& parent) { parent_ = parent; }
    const Children& children() const { return children_; }
    void setChildren(Children children) { children_ = std::move(children); }
    const Data& nodeData() const { return data_; }
    void setNodeData(Data data) { data_ = std::move(data); }
    std::optional<bool> nodeLeaf() const { return leaf_; }
    void setNodeLeaf(std::optional<bool> leaf) { leaf_ = leaf; }
    const std::string& nodeID() const { return id_.str(); }
    void setNodeID(platform::SharedString id) { id_ = std::move(id); }

    // Data access; a missing key answers a null value. The value is the node's own, not a copy:
    // it stays valid until the node's data changes.
    const Value& objectForKey(std::string_view key) const;
    const Value& keyValue(std::string_view key) const { return objectForKey(key); }
    void setObject(Value value, std::string_view key);
    void setValue(Value value, std::string_view key) { setObject(std::move(value), key); }

    // Children. childAtIndex and firstChild need an index inside the list; lastChild answers
    // null for a node without children.
    std::size_t numberOfChildren() const { return children_.size(); }
    Ptr childAtIndex(std::size_t index) const { return children_.at(index); }
    Ptr firstChild() const { return children_.at(0); }
    Ptr lastChild() const { return children_.empty() ? nullptr : children_.back(); }
    // Position by identity; nullopt when the node is not a child.
    std::optional<std::size_t> indexOfChild(const ZVNode* child) const;
    std::optional<std::size_t> indexOfChild(const Ptr& child) const { return indexOfChild(child.get()); }
    std::optional<std::size_t> indexOfChildIdenticalTo(const Ptr& child) const { return indexOfChild(child); }

    // index from 0 to numberOfChildren(); sets the child's parent to this node.
    void insertChild(const Ptr& child, std::size_t index);
    // Inserts the nodes in their order from index on, then makes this node the parent of every
    // child (old and new).
    void insertChildren(const Children& nodes, std::size_t index);
    // Nothing happens when the node is not a child.
    void removeChild(const Ptr& child);
    // Clears the parent link of every given node, then removes those that are children.
    void _removeChildrenIdenticalTo(const Children& nodes);
    // Empties the children list; the removed nodes keep their parent links.
    void removeChildren();
    void removeFromParent();

    // Walks up from this node (itself included); a node is a descendant of itself.
    bool isDescendantOfNode(const ZVNode* node) const;
    bool isDescendantOfNode(const Ptr& node) const { return isDescendantOfNode(node.get()); }
    bool isDescendantOfNodeInArray(const Children& nodes) const;
    // The nodes whose subtrees cover the given ones (in outline row order) without one of them
    // lying inside another's subtree.
    static Children minimumNodeCoverFromNodesInArray(const Children& nodes);

    // A number no other node of this run has had: a table of nodes keyed by address tells by it
    // a node from a later one made at the same address, without holding a reference.
    std::uint64_t serial() const { return serial_; }

    bool isLeaf() const { return leaf_.value_or(false); }
    bool isGroup() const { return !isLeaf(); }
    bool isExpandable() const { return !children_.empty(); }

    // Compares the "itemName" values as text, case-sensitively: 1, -1 or 0. A node without a
    // name sorts as an empty name.
    int compare(const ZVNode& other) const;
    // Sorts the children by compare() (equal names keep their order), then each child's.
    void recursiveSortChildren();

    // Checks a tree read from outside before it is used: every node reached once (no node in
    // two places, no cycle) and no deeper than maxDepth levels. Parent links are then set from
    // the structure itself, so a bad parent reference in a file can not survive, and data
    // values that hold nodes (never written by the programs; a way to build cycles) are
    // dropped. Answers false (and a reason) for a tree that must be refused; its child lists
    // are then cut so that it frees itself. Prefer ZVNodeReading, which also lets go of nodes
    // the file describes outside the tree.
    static bool adoptTree(const Ptr& root, std::string* why = nullptr, std::size_t maxDepth = 1000);

    // platform::Archivable
    std::string archiveClassName() const override { return className; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

    // A deep copy of a data value: lists and dictionaries are rebuilt, records are copied
    // through the archive, so nothing mutable is shared with the original.
    static Value deepCopy(const Value& value);

private:
    friend class ZVNodeReading;
    void cut(); // drops children, data and parent

    std::weak_ptr<ZVNode> parent_;
    Children children_;
    Data data_;
    std::optional<bool> leaf_;
    platform::SharedString id_;
    std::uint64_t serial_ = nextSerial();
    static std::uint64_t nextSerial();
};

// Reading a tree from an archive: while one of these lives, every node the archive decodes is
// noted. adopt() checks and keeps one tree (see ZVNode::adoptTree); when the reading ends, every
// other node it decoded is cut loose (children, data, parent dropped), so nothing a crafted
// file describes (cycles of nodes outside the tree, a refused tree) outlives the reading.
//   ZVNodeReading reading;
//   auto root = unarchiver->decodeObject("rootNode").toObjectOf<ZVNode>();
//   if (!reading.adopt(root, &why)) ... refuse the file
class ZVNodeReading {
public:
    ZVNodeReading();
    ~ZVNodeReading();
    ZVNodeReading(const ZVNodeReading&) = delete;
    ZVNodeReading& operator=(const ZVNodeReading&) = delete;

    bool adopt(const ZVNode::Ptr& root, std::string* why = nullptr, std::size_t maxDepth = 1000);
    std::size_t nodesRead() const { return read_.size(); }

private:
    friend class ZVNode;
    static ZVNodeReading*& current();

    ZVNodeReading* previous_ = nullptr;
    std::vector<std::weak_ptr<ZVNode>> read_;
    std::vector<ZVNode::Ptr> kept_;
};
