// OutlineDatasource: the document's asset tree as an item model, the edits the document's
// commands make to it (add, duplicate, delete, sort), the drop rules of the outline, and the
// totals of every group (InventoryTotals), which each of these edits keeps up to date.
#pragma once

#include "assets/core/totals.h"

#include <QAbstractItemModel>
#include <QMimeData>
#include <QPointer>
#include <cstdint>
#include <optional>

namespace tallymere {

class OutlineDatasource;

// The drag of rows: the dragged nodes travel in the data source that started the drag, so rows
// can move between two documents.
class NodeDragMimeData : public QMimeData {
    Q_OBJECT
public:
    QPointer<OutlineDatasource> source;
};

class OutlineDatasource : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr const char* nodesPboardType = "MyCustomOutlineViewPboardType";
    // The columns: the name with its icon, then the info column.
    enum Column { ItemNameColumn = 0, InfoColumn = 1 };
    // The name of the icon of a row ("assetBox" or "assetGroup").
    static constexpr int IconNameRole = Qt::UserRole + 1;

    explicit OutlineDatasource(QObject* parent = nullptr);

    const NodePtr& rootNode() const { return rootNode_; }
    void setRootNode(NodePtr root); // resets the model and counts the tree

    // The totals of the tree's groups; of(root) for the whole inventory.
    const InventoryTotals& totals() const { return totals_; }
    // An asset's entries or fields were changed: its figures are counted again in every group
    // above it.
    void assetChanged(const ZVNode& asset);
    // Counts the whole tree again (after changes to a great many assets at once).
    void recount() { totals_.rebuild(rootNode_); }

    // --- Model -------------------------------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    ZVNode* nodeForIndex(const QModelIndex& index) const; // the root for an invalid index
    QModelIndex indexForNode(const ZVNode* node, int column = 0) const;
    // The text of the name column ("<untiltled asset>" / "Untitled Group" for no name) and of
    // the info column ("%d assets" / "%d (id:%@)").
    static QString nameText(const ZVNode& node);
    static QString infoText(const ZVNode& node);

    // --- Selection (kept in step with the outline's selection by the window) ----------------
    const Nodes& selectedNodes() const { return selected_; }
    void setSelectedNodes(Nodes nodes);

    // --- Edits -------------------------------------------------------------------------------
    // Each inserts at the target position (the first selected group's first child, or right
    // after the first selected asset, or first at the top without a selection), reloads and
    // selects the new node, which it answers (the window then starts editing its name).
    NodePtr addBlankGroup();
    // The new asset gets one empty field for each pair given.
    NodePtr addBlankAsset(const Value& image, const std::vector<FieldPair>& fields = {});
    NodePtr duplicateSelectedAsset();
    void deleteSelection();
    void sortSelectedGroup();
    // Where a new node goes: its parent and the index in it.
    std::pair<NodePtr, std::size_t> targetPosition() const;
    // The enabling of the document's tree commands.
    bool canDuplicate() const;
    bool canDelete() const;
    bool canSort() const;

    // --- Drops -------------------------------------------------------------------------------
    struct Drag {
        OutlineDatasource* source = nullptr; // carries "MyCustomOutlineViewPboardType"
        std::optional<QString> text;         // plain text
    };
    // item is the proposed parent (nullptr: the root), index the child index, -1 for a drop on it.
    bool validateDrop(const Drag& drag, ZVNode* item, int index) const;
    // Carries the drop out; always succeeds. The moved or created rows become the selection.
    bool acceptDrop(const Drag& drag, ZVNode* item, int index);
    const Nodes& draggedNodes() const { return dragged_; }
    void setDraggedNodes(Nodes nodes) { dragged_ = std::move(nodes); }
    // The plain-text form of dragged nodes: their names, one a line.
    static QString describeNodes(const Nodes& nodes);

    // Counts the tree anew and reloads the whole outline, after changes made to the tree
    // directly rather than through the edits above.
    void reload();

Q_SIGNALS:
    // The selection the outline should show after an edit or a drop.
    void selectionChanged(const tallymere::Nodes& nodes);
    // A name was edited in the outline.
    void nodeRenamed(ZVNode* node);

private:
    NodePtr rootNode_;
    InventoryTotals totals_;
    Nodes selected_;
    mutable Nodes dragged_;
    NodePtr insertAtTarget(const NodePtr& node);
    void resetModel();
    // Takes a node out of its parent, out of the totals of this data source.
    void detach(const NodePtr& node);
};

} // namespace tallymere
