/*
 * Each command starts with done_ true because it is pushed after the window has already made the
 * change. The redo the stack runs at the push is therefore skipped. Undo applies the before state
 * and clears the flag, and any later redo applies the after state and sets the flag again.
 */
#include "assets/ui/undocommands.h"

#include "assets/ui/mydocument.h"

namespace tallymere {

// Null entries are skipped, so the result can be shorter than groups. Each state copies the
// children list and leaf flag as they stand at the call.
std::vector<GroupState> captureGroups(const std::vector<NodePtr>& groups) {
    std::vector<GroupState> states;
    states.reserve(groups.size());
    for (const NodePtr& g : groups)
        if (g)
            states.push_back({g, g->children(), g->nodeLeaf()});
    return states;
}

// --- One asset's data ------------------------------------------------------------------------

AssetDataCommand::AssetDataCommand(MyDocument* window, NodePtr asset, ZVNode::Data before, ZVNode::Data after,
                                   const QString& text, int mergeKey)
    : QUndoCommand(text), window_(window), asset_(std::move(asset)), before_(std::move(before)),
      after_(std::move(after)), mergeKey_(mergeKey) {}

void AssetDataCommand::undo() {
    window_->applyAssetData(asset_, before_);
    done_ = false;
}

void AssetDataCommand::redo() {
    if (!done_)
        window_->applyAssetData(asset_, after_);
    done_ = true;
}

// Merging keeps this command's before_ and takes the newer command's after_, so one undo goes back
// past the whole run of edits. Typing 1 then 2 into a field that held 5 gives one step from 5 to
// 12. It needs the same asset, the same key and a key other than -1.
bool AssetDataCommand::mergeWith(const QUndoCommand* other) {
    auto* o = dynamic_cast<const AssetDataCommand*>(other);
    if (!o || o->asset_ != asset_ || o->mergeKey_ != mergeKey_ || mergeKey_ < 0)
        return false;
    after_ = o->after_;
    return true;
}

// --- The tree --------------------------------------------------------------------------------

StructureCommand::StructureCommand(MyDocument* window, std::vector<GroupState> before,
                                   std::vector<GroupState> after, Nodes selectionBefore, Nodes selectionAfter,
                                   const QString& text)
    : QUndoCommand(text), window_(window), before_(std::move(before)), after_(std::move(after)),
      selectionBefore_(std::move(selectionBefore)), selectionAfter_(std::move(selectionAfter)) {}

void StructureCommand::undo() {
    window_->applyStructure(before_, selectionBefore_);
    done_ = false;
}

void StructureCommand::redo() {
    if (!done_)
        window_->applyStructure(after_, selectionAfter_);
    done_ = true;
}

// --- Fields of every asset -------------------------------------------------------------------

FieldListsCommand::FieldListsCommand(MyDocument* window, std::vector<FieldListChange> changes,
                                     const QString& text)
    : QUndoCommand(text), window_(window), changes_(std::move(changes)) {}

void FieldListsCommand::undo() {
    window_->applyFieldLists(changes_, false);
    done_ = false;
}

void FieldListsCommand::redo() {
    if (!done_)
        window_->applyFieldLists(changes_, true);
    done_ = true;
}

// --- The default picture ---------------------------------------------------------------------

DefaultImageCommand::DefaultImageCommand(MyDocument* window, Value before, Value after, const QString& text)
    : QUndoCommand(text), window_(window), before_(std::move(before)), after_(std::move(after)) {}

void DefaultImageCommand::undo() {
    window_->applyDefaultImage(before_);
    done_ = false;
}

void DefaultImageCommand::redo() {
    if (!done_)
        window_->applyDefaultImage(after_);
    done_ = true;
}

} // namespace tallymere
