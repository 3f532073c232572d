// Feeds any bytes to the node reader as a document would: opens them as a keyed archive,
// decodes the "rootNode" tree, keeps it only when it is a sound tree, then does what the
// outline and the reports do with a tree: sort it, take the cover of all its nodes, copy its
// leaves, walk its parent links and write it out again.
#include "coreframe/zvnode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void collect(const ZVNode::Ptr& node, std::vector<ZVNode::Ptr>& out) {
    out.push_back(node);
    for (const auto& child : node->children())
        collect(child, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto reader = platform::KeyedUnarchiver::open(platform::Bytes(data, data + size), &error);
    if (!reader)
        return 0;
    ZVNode::Ptr root;
    {
        ZVNodeReading reading;
        root = reader->decodeObject("rootNode").toObjectOf<ZVNode>();
        if (!root || !reading.adopt(root, &error, 200))
            return 0;
    }
    reader.reset();

    root->recursiveSortChildren();
    std::vector<ZVNode::Ptr> all;
    collect(root, all);
    const auto cover = ZVNode::minimumNodeCoverFromNodesInArray(all);
    if (cover.size() != 1 || cover.front() != root)
        __builtin_trap(); // a sound tree is covered by its root alone
    for (const auto& node : all) {
        if (node != root && !node->isDescendantOfNode(root))
            __builtin_trap();
        if (node->isLeaf() && node->numberOfChildren() == 0)
            (void)node->copy();
    }

    platform::KeyedArchiver archiver;
    archiver.encodeObject("rootNode",
                          platform::ArchiveValue(std::static_pointer_cast<platform::Archivable>(root)));
    (void)archiver.finishBinary();
    return 0;
}
