#include "assets/core/assetdocument.h"

#include "assets/core/pictures.h"
#include "assets/core/treewalks.h"
#include "assets/core/versionone.h"
#include "platform/paths.h"
#include "platform/services.h"

#include <QDir>
#include <QFile>
#include <map>
#include <unordered_set>

namespace tallymere {

platform::Alert versionOneAlert() {
    platform::Alert a;
    a.title = QStringLiteral("Version 1 File Detected");
    a.message = QStringLiteral(
        "You have selected a version 1 file for import. It is highly recommended that this file be backed up "
        "before saving again. Upon saving, the format of your version 1 file will be converted, and some "
        "data "
        "formating changes will occur, with a potential for loss of orginal information.");
    a.buttons = {QStringLiteral("Understood")};
    a.style = platform::Alert::Style::Informational;
    return a;
}

AssetDocument::AssetDocument(platform::PreferencesStore& preferences, QObject* parent)
    // Inventories may be large: their versions are told apart by the file's stamp, not its bytes.
    : QObject(parent), GuardedDocument(platform::FileFingerprint::Stamp, qint64{256} * 1024 * 1024),
      preferences_(preferences), defaultBlankImage_(imageValue(platform::Bytes{})) {
    setCustomPreferenceFields();
    // An edit in the field table changes the user's data like any other edit, so it marks the
    // document changed: closing without saving would otherwise lose it without a question.
    connect(&etds_, &EditorTableDatasource::fieldsChanged, this, [this](const ZVNode* asset) {
        assetChanged(*asset);
        markChanged();
    });
    connect(&dsds_, &DepScheduleDataSource::methodRenamed, this,
            [this](const ZVNode* asset) { assetChanged(*asset); });
}

void AssetDocument::setCustomPreferenceFields() {
    etds_.setFieldDateFormat(preferences_.fieldDateFormat());
}

void AssetDocument::assetChanged(const ZVNode& asset) {
    olds_.assetChanged(asset);
    Q_EMIT inventoryChanged();
}

void AssetDocument::assetsChanged(const std::vector<ZVNode*>& assets) {
    // Past a quarter of the inventory one walk of the tree costs less than as many updates.
    if (assets.size() > 64 && assets.size() * 4 > totals().all().totalLeafNodes()) {
        olds_.recount();
    } else {
        for (const ZVNode* a : assets)
            olds_.assetChanged(*a);
    }
    Q_EMIT inventoryChanged();
}

Value AssetDocument::imageForNewAsset() {
    if (!holdsImage(defaultBlankImage_))
        defaultBlankImage_ = imageValue(builtinImage(QStringLiteral("Clear100")));
    return defaultBlankImage_;
}

void AssetDocument::markChanged() {
    const bool was = edited_;
    edited_ = true;
    if (!was)
        Q_EMIT editedChanged(true);
}

// --- File ----------------------------------------------------------------------------------

namespace {

bool isImageKey(const std::string& k) {
    return k == key::assetImage || k == key::assetImageTwo || k == key::assetImageThree;
}

// Lets go of values read from a file that are not kept. A damaged file can tie records into
// cycles of owning references (a node holding itself in its data, a version-1 record listing
// itself), which would never be freed; every record reached is emptied, except the nodes of the
// tree that is kept.
void breakCycles(const Value& start, const std::unordered_set<const ZVNode*>& keep = {}) {
    std::vector<Value> stack{start};
    std::unordered_set<const void*> seen;
    while (!stack.empty()) {
        const Value v = std::move(stack.back());
        stack.pop_back();
        switch (v.type()) {
        case Value::Type::Array:
            if (seen.insert(&v.toArray()).second)
                for (const Value& item : v.toArray())
                    stack.push_back(item);
            break;
        case Value::Type::Dictionary:
            if (seen.insert(&v.toDictionary()).second)
                for (const auto& entry : v.toDictionary())
                    stack.push_back(entry.second);
            break;
        case Value::Type::Object: {
            const auto object = v.toObject();
            if (!seen.insert(object.get()).second)
                break;
            if (auto node = std::dynamic_pointer_cast<ZVNode>(object)) {
                if (keep.count(node.get()))
                    break;
                for (const auto& child : node->children())
                    if (child)
                        stack.emplace_back(std::static_pointer_cast<platform::Archivable>(child));
                for (const auto& entry : node->nodeData())
                    stack.push_back(entry.second);
                node->setChildren({});
                node->setNodeData({});
            } else if (auto record = std::dynamic_pointer_cast<Assets>(object)) {
                for (Value Assets::*member : Assets::members()) {
                    stack.push_back((*record).*member);
                    (*record).*member = Value();
                }
            } else if (auto group = std::dynamic_pointer_cast<AssetGroups>(object)) {
                for (Value* member : {&group->groupID, &group->groupDescription, &group->parentGroupID}) {
                    stack.push_back(*member);
                    *member = Value();
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

// Whether a value holds any record at all (plain entries hold none).
bool holdsRecord(const Value& start) {
    std::vector<const Value*> stack{&start};
    while (!stack.empty()) {
        const Value* v = stack.back();
        stack.pop_back();
        if (v->type() == Value::Type::Object)
            return true;
        if (v->type() == Value::Type::Array)
            for (const Value& item : v->toArray())
                stack.push_back(&item);
        else if (v->type() == Value::Type::Dictionary)
            for (const auto& entry : v->toDictionary())
                stack.push_back(&entry.second);
    }
    return false;
}

// Keeps in every node of an adopted tree only what an inventory holds: fields in the field
// list, pictures in the picture entries and plain values elsewhere. Whatever else a file put
// there is let go of.
void cleanTree(const NodePtr& root) {
    std::unordered_set<const ZVNode*> keep;
    std::vector<ZVNode*> stack{root.get()};
    while (!stack.empty()) {
        ZVNode* n = stack.back();
        stack.pop_back();
        keep.insert(n);
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    std::vector<Value> dropped;
    for (const ZVNode* constNode : keep) {
        auto* n = const_cast<ZVNode*>(constNode);
        ZVNode::Data data = n->nodeData();
        bool changed = false;
        for (auto it = data.begin(); it != data.end();) {
            const Value& v = it->second;
            bool keepValue = true;
            if (it->first == key::assetFields && v.type() == Value::Type::Array) {
                bool onlyFields = true;
                for (const Value& item : v.toArray())
                    onlyFields = onlyFields && item.toObjectOf<AssetField>() != nullptr;
                if (!onlyFields) {
                    Value::Array fields;
                    for (const Value& item : v.toArray())
                        if (item.toObjectOf<AssetField>())
                            fields.push_back(item);
                    dropped.push_back(v);
                    it->second = Value(std::move(fields)).setClassName("NSMutableArray");
                    changed = true;
                }
            } else if (isImageKey(it->first) && v.toObjectOf<AssetImage>()) {
                // a picture record
            } else if (holdsRecord(v)) {
                keepValue = false;
            }
            if (keepValue) {
                ++it;
            } else {
                dropped.push_back(v);
                it = data.erase(it);
                changed = true;
            }
        }
        if (changed)
            n->setNodeData(std::move(data));
    }
    for (const Value& v : dropped)
        breakCycles(v, keep);
}

} // namespace

void AssetDocument::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeObject("rootNode",
                          Value(std::static_pointer_cast<platform::Archivable>(olds_.rootNode())));
    archiver.encodeObject("defaultBlankImage", defaultBlankImage_);
}

QByteArray AssetDocument::dataRepresentation() const {
    platform::KeyedArchiver archiver;
    encode(archiver);
    return platform::archiveBytes(archiver);
}

bool AssetDocument::loadDataRepresentation(const QByteArray& data, QString* error) {
    std::optional<Decoded> decoded = decode(data, error);
    if (!decoded)
        return false;
    install(std::move(*decoded));
    return true;
}

std::optional<AssetDocument::Decoded> AssetDocument::decode(QByteArrayView data, QString* error) {
    converted_ = false;
    // Declared before the reader, so it ends after it: every node the file describes outside
    // the kept tree (a crafted file can hang self-referring nodes anywhere) is let go of then.
    ZVNodeReading reading;
    std::string why;
    // Read in place: data outlives the reader.
    auto reader = platform::KeyedUnarchiver::openView(
        {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())},
        &why);
    if (!reader) {
        if (error)
            *error = QStringLiteral("The file is not an inventory document (%1).")
                         .arg(QString::fromStdString(why));
        return std::nullopt;
    }

    AssetRecords assets;
    const Value assetsValue = reader->decodeObject("Assets");
    for (const Value& v : assetsValue.toArray())
        if (auto a = v.toObjectOf<Assets>())
            assets.push_back(std::move(a));
    GroupRecords groups;
    const Value groupsValue = reader->decodeObject("Groups");
    for (const Value& v : groupsValue.toArray())
        if (auto g = v.toObjectOf<AssetGroups>())
            groups.push_back(std::move(g));

    const Value image = reader->decodeObject("defaultBlankImage");
    Value blank = imageValue(imageBytes(image));
    if (auto picture = image.toObjectOf<AssetImage>())
        blank = image;
    else
        breakCycles(image);

    const bool hasAssets = reader->containsValue("Assets");
    const bool hasGroups = reader->containsValue("Groups");
    NodePtr root;
    if (hasAssets && hasGroups) {
        platform::Services::alerts().runAlert(versionOneAlert());
        root = convertOldAssetsArrayToRootNode(assets, groups,
                                               platform::CalendarDate(platform::Services::clock().now()));
        converted_ = true;
    } else if (hasAssets || hasGroups) {
        // Half a version-1 document: nothing to convert.
        root = ZVNode::create();
        converted_ = true;
    }
    // The version-1 records have given what they hold.
    breakCycles(assetsValue);
    breakCycles(groupsValue);
    if (!root) {
        const Value top = reader->decodeObject("rootNode");
        root = top.toObjectOf<ZVNode>();
        if (!root) {
            breakCycles(top);
            if (error)
                *error = QStringLiteral("The file holds no inventory.");
            return std::nullopt;
        }
        // Every node the tree reaches, kept aside: a refused tree has its child lists cut, and
        // what hangs in its nodes' data must still be let go of.
        std::vector<Value> reached;
        {
            std::unordered_set<const ZVNode*> seen;
            std::vector<NodePtr> stack{root};
            while (!stack.empty()) {
                NodePtr n = std::move(stack.back());
                stack.pop_back();
                if (!n || !seen.insert(n.get()).second)
                    continue;
                reached.emplace_back(std::static_pointer_cast<platform::Archivable>(n));
                for (const auto& c : n->children())
                    stack.push_back(c);
            }
        }
        std::string problem;
        if (!reading.adopt(root, &problem)) {
            for (const Value& n : reached)
                breakCycles(n);
            if (error)
                *error = QStringLiteral("The inventory in the file is damaged: %1.")
                             .arg(QString::fromStdString(problem));
            return std::nullopt;
        }
        cleanTree(root);
    }
    return Decoded{std::move(root), std::move(blank)};
}

void AssetDocument::install(Decoded decoded) {
    defaultBlankImage_ = std::move(decoded.blank);
    olds_.setRootNode(decoded.root);
    edited_ = false;
}

AssetDocument::SaveResult AssetDocument::saveToFile(const QString& path, OnChange onChange) {
    // The archive goes to the file as it is finished, with no copy of the whole document.
    platform::KeyedArchiver archiver;
    encode(archiver);
    SaveResult result = writeGuarded(path, archiver, onChange);
    if (result)
        markSaved();
    return result;
}

bool AssetDocument::readFromFile(const QString& path, QString* error) {
    // Decoded in place from the mapped file, which is let go of before the tree is installed.
    std::optional<Decoded> decoded;
    if (!readGuarded(
            path,
            [&](QByteArrayView data, QString* e) {
                decoded = decode(data, e);
                return decoded.has_value();
            },
            error))
        return false;
    install(std::move(*decoded));
    return true;
}

// --- Tree commands -------------------------------------------------------------------------

NodePtr AssetDocument::addGroup() {
    auto n = olds_.addBlankGroup();
    markChanged();
    return n;
}

NodePtr AssetDocument::addAsset() {
    std::vector<FieldPair> fields;
    if (preferences_.addWithExistingFields())
        fields = totals().all().listOfAllUniqueFieldNamesAndMathCodes();
    auto n = olds_.addBlankAsset(imageForNewAsset(), fields);
    markChanged();
    Q_EMIT inventoryChanged();
    return n;
}

NodePtr AssetDocument::duplicateAsset() {
    if (!olds_.canDuplicate())
        return nullptr;
    auto n = olds_.duplicateSelectedAsset();
    markChanged();
    Q_EMIT inventoryChanged();
    return n;
}

void AssetDocument::deleteSelection() {
    if (!olds_.canDelete())
        return;
    olds_.deleteSelection();
    markChanged();
    Q_EMIT inventoryChanged();
}

void AssetDocument::sortGroup() {
    if (olds_.canSort())
        olds_.sortSelectedGroup();
}

// --- Data folder ---------------------------------------------------------------------------

QString dataFolderPath() {
    return platform::cacheFolder(QStringLiteral("Tallymere")) + QStringLiteral("/Tallymere Data");
}

namespace {

bool removeFolder(const QString& path) {
    QDir dir(path);
    if (!dir.exists())
        return true;
    if (!dir.removeRecursively()) {
        platform::Services::log().write(
            QStringLiteral("Error removing data folder in temporary directory at: %1").arg(path));
        return false;
    }
    return true;
}

} // namespace

void createTemporaryDataDirectory() {
    const QString path = dataFolderPath();
    removeFolder(path);
    if (!platform::makePrivateFolder(path)) {
        platform::Services::log().write(
            QStringLiteral("Error creating data folder in temporary directory at: %1").arg(path));
        platform::Services::alerts().beep();
    }
}

void removeTemporaryDataDirectory() {
    removeFolder(dataFolderPath());
}

} // namespace tallymere
