// The undo steps of an inventory window. Each is recorded after the core has made its change,
// from what the changed nodes held before and after: the data of one asset, the children lists
// (and leaf flags) of the groups a tree edit touched, the field lists of the assets a global
// field tool changed, the document's default picture. Undo puts the "before" back, redo the
// "after"; the first redo, at the push, does nothing, the change being made already.
//
// Every change of a document's tree goes through its own stack (a drag into another document is
// a removal here and an insertion of copies there), so when a step is undone the tree is as that
// step left it, and putting back whole children lists is exact.
#pragma once

#include "assets/core/assetnode.h"

#include <QUndoCommand>
#include <vector>

namespace tallymere {

class MyDocument;

// A group's children and leaf flag at one moment.
struct GroupState {
    NodePtr node;
    Nodes children;
    std::optional<bool> leaf;
};
std::vector<GroupState> captureGroups(const std::vector<NodePtr>& groups);

// One asset's field list before and after a global field change.
struct FieldListChange {
    NodePtr asset;
    Value before;
    Value after;
};

class AssetDataCommand : public QUndoCommand {
public:
    // Edits with the same merge key (one control of one asset) typed one after the other make
    // one step; -1 never merges.
    AssetDataCommand(MyDocument* window, NodePtr asset, ZVNode::Data before, ZVNode::Data after,
                     const QString& text, int mergeKey = -1);
    void undo() override;
    void redo() override;
    int id() const override { return mergeKey_ < 0 ? -1 : 1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    MyDocument* window_;
    NodePtr asset_;
    ZVNode::Data before_;
    ZVNode::Data after_;
    int mergeKey_;
    bool done_ = true;
};

class StructureCommand : public QUndoCommand {
public:
    StructureCommand(MyDocument* window, std::vector<GroupState> before, std::vector<GroupState> after,
                     Nodes selectionBefore, Nodes selectionAfter, const QString& text);
    void undo() override;
    void redo() override;

private:
    MyDocument* window_;
    std::vector<GroupState> before_;
    std::vector<GroupState> after_;
    Nodes selectionBefore_;
    Nodes selectionAfter_;
    bool done_ = true;
};

class FieldListsCommand : public QUndoCommand {
public:
    FieldListsCommand(MyDocument* window, std::vector<FieldListChange> changes, const QString& text);
    void undo() override;
    void redo() override;

private:
    MyDocument* window_;
    std::vector<FieldListChange> changes_;
    bool done_ = true;
};

class DefaultImageCommand : public QUndoCommand {
public:
    DefaultImageCommand(MyDocument* window, Value before, Value after, const QString& text);
    void undo() override;
    void redo() override;

private:
    MyDocument* window_;
    Value before_;
    Value after_;
    bool done_ = true;
};

} // namespace tallymere
