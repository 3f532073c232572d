/*
 * Shows a tree of asset and group nodes as a two-column item model of name and info. Each index's
 * internal pointer is the node itself, and an invalid index stands for the root. totals_ is
 * rebuilt, or told of each insertion, removal and asset change, so the totals follow the tree. The
 * selection set by the view decides where new nodes go and what duplicate, delete and sort act on.
 * Drags carry the nodes through dragged_ and a mime object that points back at this outline, or
 * carry plain text; validateDrop checks a drop and acceptDrop carries it out, including moves
 * between two outlines.
 */
#include "assets/core/outlinedatasource.h"

#include "platform/services.h"

#include <algorithm>
#include <set>

namespace tallymere {

OutlineDatasource::OutlineDatasource(QObject* parent)
    : QAbstractItemModel(parent), rootNode_(ZVNode::create()) {
    totals_.rebuild(rootNode_);
}

void OutlineDatasource::setRootNode(NodePtr root) {
    beginResetModel();
    // A null root becomes an empty node. Selection and drag state point into the old tree, so both
    // are cleared.
    rootNode_ = root ? std::move(root) : ZVNode::create();
    totals_.rebuild(rootNode_);
    selected_.clear();
    dragged_.clear();
    endResetModel();
}

void OutlineDatasource::reload() {
    totals_.rebuild(rootNode_);
    resetModel();
}

void OutlineDatasource::resetModel() {
    beginResetModel();
    endResetModel();
}

void OutlineDatasource::assetChanged(const ZVNode& asset) {
    // Only the totals learn of the change; no model signal is sent.
    totals_.assetChanged(asset);
}

void OutlineDatasource::detach(const NodePtr& node) {
    // The parent is read before removal so the totals can be told which group lost the node; a
    // node without a parent is removed without telling the totals.
    const NodePtr parent = node->nodeParent();
    node->removeFromParent();
    if (parent)
        totals_.nodeRemoved(*node, *parent);
}

// --- Model -----------------------------------------------------------------------------------

ZVNode* OutlineDatasource::nodeForIndex(const QModelIndex& index) const {
    if (!index.isValid())
        return rootNode_.get();
    // Each index carries its node as the internal pointer set in index().
    return static_cast<ZVNode*>(index.internalPointer());
}

QModelIndex OutlineDatasource::indexForNode(const ZVNode* node, int column) const {
    if (!node || node == rootNode_.get())
        return {};
    auto parent = node->nodeParent();
    if (!parent)
        return {};
    auto row = parent->indexOfChild(node);
    // A node that its parent does not list gets an invalid index.
    if (!row)
        return {};
    return createIndex(static_cast<int>(*row), column, const_cast<ZVNode*>(node));
}

QModelIndex OutlineDatasource::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    const ZVNode* p = nodeForIndex(parent);
    if (!p || static_cast<std::size_t>(row) >= p->numberOfChildren())
        return {};
    return createIndex(row, column, p->childAtIndex(static_cast<std::size_t>(row)).get());
}

QModelIndex OutlineDatasource::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const ZVNode* node = nodeForIndex(child);
    auto p = node->nodeParent();
    // Top-level nodes have the root as parent, and the root is the invalid index.
    if (!p || p.get() == rootNode_.get())
        return {};
    return indexForNode(p.get(), 0);
}

int OutlineDatasource::rowCount(const QModelIndex& parent) const {
    // Only the name column has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const ZVNode* p = nodeForIndex(parent);
    return p ? static_cast<int>(p->numberOfChildren()) : 0;
}

int OutlineDatasource::columnCount(const QModelIndex&) const {
    return 2;
}

bool OutlineDatasource::hasChildren(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return false;
    const ZVNode* p = nodeForIndex(parent);
    return p && p->isExpandable();
}

QString OutlineDatasource::nameText(const ZVNode& node) {
    const QString name = textOf(node, key::itemName);
    // A nameless leaf and a nameless group get different texts, while the edit role still gives
    // the empty stored name.
    if (!name.isEmpty())
        return name;
    return node.isLeaf() ? QStringLiteral("<untiltled asset>") : QStringLiteral("Untitled Group");
}

QString OutlineDatasource::infoText(const ZVNode& node) {
    if (node.isGroup())
        return QStringLiteral("%1 assets").arg(node.numberOfChildren());
    // No asset stores a quantity or an old number of its own; the node's identifier is its ID.
    const Value id = node.objectForKey("assetID");
    // The ID text comes from "assetID" as a string or as a plain number, or from the node ID when
    // that entry is absent. A quantity of 2 and an "assetID" of "A7" give "2 (id:A7)".
    const QString idText =
        id.isNull()
            ? QString::fromStdString(node.nodeID())
            : (id.type() == Value::Type::String ? QString::fromStdString(id.toString()) : plainNumber(id));
    return QStringLiteral("%1 (id:%2)").arg(clampToInt(node.objectForKey("assetQty").toReal())).arg(idText);
}

QVariant OutlineDatasource::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const ZVNode& node = *nodeForIndex(index);
    if (role == Qt::DisplayRole)
        return index.column() == ItemNameColumn ? nameText(node) : infoText(node);
    if (role == Qt::EditRole && index.column() == ItemNameColumn)
        return textOf(node, key::itemName);
    if (role == IconNameRole && index.column() == ItemNameColumn)
        return node.isLeaf() ? QStringLiteral("assetBox") : QStringLiteral("assetGroup");
    return {};
}

bool OutlineDatasource::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != ItemNameColumn || role != Qt::EditRole)
        return false;
    ZVNode* node = nodeForIndex(index);
    node->setObject(Value(value.toString().toStdString()), key::itemName);
    // Both columns are signalled, and nodeRenamed lets listeners react to the new name.
    Q_EMIT dataChanged(index, index.siblingAtColumn(InfoColumn));
    Q_EMIT nodeRenamed(node);
    return true;
}

Qt::ItemFlags OutlineDatasource::flags(const QModelIndex& index) const {
    // Drop is enabled on the invalid index too, so drops onto empty space reach canDropMimeData.
    Qt::ItemFlags f = Qt::ItemIsDropEnabled;
    if (!index.isValid())
        return f;
    f |= Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == ItemNameColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant OutlineDatasource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ItemNameColumn ? QStringLiteral("Name") : QStringLiteral("Info");
}

Qt::DropActions OutlineDatasource::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions OutlineDatasource::supportedDragActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

QStringList OutlineDatasource::mimeTypes() const {
    return {QString::fromLatin1(nodesPboardType), QStringLiteral("text/plain"),
            QStringLiteral("text/uri-list")};
}

QMimeData* OutlineDatasource::mimeData(const QModelIndexList& indexes) const {
    Nodes nodes;
    std::set<const ZVNode*> seen;
    for (const QModelIndex& i : indexes) {
        ZVNode* n = nodeForIndex(i);
        // Each row arrives once per column, so each node is kept only once.
        if (i.isValid() && seen.insert(n).second)
            nodes.push_back(n->shared_from_this());
    }
    // The outline's row order.
    std::sort(nodes.begin(), nodes.end(), [this](const NodePtr& a, const NodePtr& b) {
        std::vector<int> pa, pb;
        for (QModelIndex i = indexForNode(a.get()); i.isValid(); i = i.parent())
            pa.insert(pa.begin(), i.row());
        for (QModelIndex i = indexForNode(b.get()); i.isValid(); i = i.parent())
            pb.insert(pb.begin(), i.row());
        // Row paths from the top compare as vectors, so [0,2] comes before [1] and a group [0]
        // comes before its child [0,1].
        return pa < pb;
    });
    // Kept for the drop, which reads the nodes through draggedNodes(); the node format in the mime
    // data carries an empty payload.
    dragged_ = nodes;
    auto* mime = new NodeDragMimeData;
    mime->source = const_cast<OutlineDatasource*>(this);
    mime->setData(QString::fromLatin1(nodesPboardType), QByteArray());
    // The names go one per line, for targets that take plain text.
    mime->setText(describeNodes(nodes));
    return mime;
}

namespace {

OutlineDatasource::Drag dragFrom(const QMimeData* data) {
    OutlineDatasource::Drag drag;
    // An in-app drag needs this mime class, a non-null source and the node format. Otherwise plain
    // text is taken, and a drag with neither carries nothing, so validateDrop refuses it.
    if (auto* ours = qobject_cast<const NodeDragMimeData*>(data);
        ours && ours->source && data->hasFormat(QString::fromLatin1(OutlineDatasource::nodesPboardType)))
        drag.source = ours->source.data();
    else if (data->hasText())
        drag.text = data->text();
    return drag;
}

} // namespace

bool OutlineDatasource::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                        const QModelIndex& parent) const {
    if (!data)
        return false;
    // An invalid parent means the top level and is passed as nullptr, not as the root node.
    return validateDrop(dragFrom(data), parent.isValid() ? nodeForIndex(parent) : nullptr, row);
}

bool OutlineDatasource::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                     const QModelIndex& parent) {
    if (!data)
        return false;
    const Drag drag = dragFrom(data);
    ZVNode* item = parent.isValid() ? nodeForIndex(parent) : nullptr;
    // Checked again, because a drop is not bound to follow a canDropMimeData call.
    if (!validateDrop(drag, item, row))
        return false;
    return acceptDrop(drag, item, row);
}

QString OutlineDatasource::describeNodes(const Nodes& nodes) {
    QStringList names;
    for (const auto& n : nodes)
        names << nameText(*n);
    return names.join(QLatin1Char('\n'));
}

// --- Selection and edits -------------------------------------------------------------------

void OutlineDatasource::setSelectedNodes(Nodes nodes) {
    selected_ = std::move(nodes);
}

std::pair<NodePtr, std::size_t> OutlineDatasource::targetPosition() const {
    NodePtr n = selected_.empty() ? rootNode_ : selected_.front();
    // A selected group receives the new node at its start. A selected asset gets it right after
    // itself, so an asset at row 3 puts it at row 4. With nothing selected, the root's start is
    // used.
    if (n->isGroup())
        return {n, 0};
    auto parent = n->nodeParent();
    if (!parent)
        return {rootNode_, 0};
    // If the parent does not list n, the new node goes at the end.
    return {parent, parent->indexOfChild(n).value_or(parent->numberOfChildren() - 1) + 1};
}

NodePtr OutlineDatasource::insertAtTarget(const NodePtr& node) {
    auto [parent, index] = targetPosition();
    parent->insertChild(node, index);
    // The totals are told before the reset, so the views read the new sums.
    totals_.nodeInserted(*node);
    resetModel();
    // The new node becomes the only selection, and the view is told.
    selected_ = {node};
    Q_EMIT selectionChanged(selected_);
    return node;
}

NodePtr OutlineDatasource::addBlankGroup() {
    return insertAtTarget(createBlankGroupNode());
}

NodePtr OutlineDatasource::addBlankAsset(const Value& image, const std::vector<FieldPair>& fields) {
    return insertAtTarget(
        createBlankAssetNode(image, platform::CalendarDate(platform::Services::clock().now()), fields));
}

NodePtr OutlineDatasource::duplicateSelectedAsset() {
    if (selected_.empty())
        return nullptr;
    NodePtr copy = selected_.front()->copy();
    // Children are never shared between two places of the tree.
    copy->setChildren({});
    // A new ID sets the copy apart from the asset it was copied from.
    copy->replaceIDWithNewID();
    return insertAtTarget(copy);
}

void OutlineDatasource::deleteSelection() {
    // Each selected node is detached with its subtree, and the totals follow node by node before a
    // single reset.
    for (const auto& n : selected_)
        detach(n);
    selected_.clear();
    resetModel();
    Q_EMIT selectionChanged(selected_);
}

void OutlineDatasource::sortSelectedGroup() {
    NodePtr n = selected_.empty() ? rootNode_ : selected_.front();
    if (!n->isGroup())
        return;
    n->recursiveSortChildren();
    resetModel();
    Q_EMIT selectionChanged(selected_);
}

bool OutlineDatasource::canDuplicate() const {
    return selected_.size() == 1 && selected_.front()->isLeaf();
}

bool OutlineDatasource::canDelete() const {
    return !selected_.empty();
}

bool OutlineDatasource::canSort() const {
    const NodePtr& n = selected_.empty() ? rootNode_ : selected_.front();
    // Sorting needs a group and an outline that is not empty.
    return n->isGroup() && rootNode_->numberOfChildren() > 0;
}

// --- Drops ---------------------------------------------------------------------------------

bool OutlineDatasource::validateDrop(const Drag& drag, ZVNode* item, int index) const {
    // A drop between top-level rows (no item, row -1) is accepted only while the outline is empty.
    if (!item && index == -1 && rootNode_->numberOfChildren() > 0)
        return false;
    // Within one outline, a drop onto a dragged node or onto any of its descendants is refused.
    if (drag.source == this && item && item->isDescendantOfNodeInArray(dragged_))
        return false;
    return drag.source || drag.text;
}

bool OutlineDatasource::acceptDrop(const Drag& drag, ZVNode* item, int index) {
    NodePtr parent;
    std::ptrdiff_t at = 0;
    // A drop onto an asset (row -1) inserts after it in its parent. A drop at a row inside an
    // asset turns the asset into a group, inserts at its start and tells the totals that the asset
    // changed.
    if (item && item->isLeaf()) {
        if (index == -1) {
            parent = item->nodeParent();
            if (!parent)
                parent = rootNode_;
            at = static_cast<std::ptrdiff_t>(
                     parent->indexOfChild(item).value_or(parent->numberOfChildren() - 1)) +
                 1;
        } else {
            parent = item->shared_from_this();
            at = 0;
            item->setNodeLeaf(false);
            totals_.assetChanged(*item);
        }
    } else {
        parent = item ? item->shared_from_this() : rootNode_;
        // A drop onto a group or onto the top level without a row goes to its start.
        at = index == -1 ? 0 : index;
    }

    Nodes toSelect;
    if (drag.source) {
        OutlineDatasource* source = drag.source;
        // The nodes moved are the cover that minimumNodeCoverFromNodesInArray gives for the
        // dragged nodes.
        Nodes cover = ZVNode::minimumNodeCoverFromNodesInArray(source->draggedNodes());
        // A node can never go inside itself, whatever the outline let through.
        std::erase_if(cover, [&](const NodePtr& n) { return parent->isDescendantOfNode(n); });
        for (const auto& n : cover) {
            auto p = n->nodeParent();
            if (p == parent) {
                auto pos = parent->indexOfChild(n);
                // Each node taken from before the target in the same parent shifts later rows up
                // by one. Moving rows 1 and 2 to position 4 leaves 2, which is the place just
                // before the old row 4.
                if (pos && static_cast<std::ptrdiff_t>(*pos) < at)
                    --at;
            }
            // The source's totals lose the node, and this outline's totals gain it after the
            // insert.
            source->detach(n);
        }
        // Clamped so the position fits the parent's children after the removals.
        at = std::clamp<std::ptrdiff_t>(at, 0, static_cast<std::ptrdiff_t>(parent->numberOfChildren()));
        parent->insertChildren(cover, static_cast<std::size_t>(at));
        for (const auto& n : cover)
            totals_.nodeInserted(*n);
        toSelect = cover;
        if (source != this) {
            // Another outline loses its drag state and rereads its tree.
            source->setDraggedNodes({});
            source->resetModel();
        }
    } else if (drag.text) {
        ZVNode::Data data;
        // Dropped text becomes a new node named by that text.
        data[key::itemName] = Value(drag.text->toStdString());
        auto node = ZVNode::nodeWithData(std::move(data), true);
        at = std::clamp<std::ptrdiff_t>(at, 0, static_cast<std::ptrdiff_t>(parent->numberOfChildren()));
        parent->insertChild(node, static_cast<std::size_t>(at));
        totals_.nodeInserted(*node);
        toSelect = {node};
    }
    resetModel();
    // The selection becomes the inserted nodes; a drop with neither a source nor text selects
    // nothing.
    selected_ = toSelect;
    Q_EMIT selectionChanged(selected_);
    return true;
}

} // namespace tallymere
