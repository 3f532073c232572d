// AssetDocument: one open inventory file. It owns the asset tree (through its outline data
// source, which keeps the totals of every group), the document's default blank picture, the
// field table and the depreciation schedule of the asset being looked at, and the changed state; it reads and
// writes the keyed archive ("rootNode", "defaultBlankImage"), converts version-1 documents ("Assets",
// "Groups") when they are opened, and carries out the document's tree commands. The window (MyDocument) only
// connects to it.
#pragma once

#include "assets/core/depreciation.h"
#include "assets/core/fieldtable.h"
#include "assets/core/outlinedatasource.h"
#include "assets/core/preferences.h"
#include "platform/guardedfile.h"
#include "platform/services.h"

#include <QByteArrayView>
#include <QObject>
#include <chrono>
#include <optional>

namespace tallymere {

// The file name extension of inventory documents.
inline constexpr const char* documentExtension = "tallymere";

// The alert shown before a version-1 document is converted.
platform::Alert versionOneAlert();

class AssetDocument : public QObject, public platform::GuardedDocument {
    Q_OBJECT
public:
    // The preferences store is the program's (or a test's); it outlives the document.
    explicit AssetDocument(platform::PreferencesStore& preferences, QObject* parent = nullptr);

    const Preferences& preferences() const { return preferences_; }

    OutlineDatasource& olds() { return olds_; }
    const OutlineDatasource& olds() const { return olds_; }
    EditorTableDatasource& etds() { return etds_; }
    DepScheduleDataSource& dsds() { return dsds_; }
    const NodePtr& rootNode() const { return olds_.rootNode(); }
    // The totals of every group; totals().all() for the whole inventory.
    const InventoryTotals& totals() const { return olds_.totals(); }

    // An asset's entries or fields were changed by other code than the document's own commands
    // (an undo, a window): the totals follow, and the charts are asked for.
    void assetChanged(const ZVNode& asset);
    void assetsChanged(const std::vector<ZVNode*>& assets);
    // The preference "FieldDateFormat" changed: the field table shows and reads dates in it.
    void setCustomPreferenceFields();

    // The picture for new assets and for missing pictures (may hold no picture).
    const Value& defaultBlankImage() const { return defaultBlankImage_; }
    void setDefaultBlankImage(Value image) { defaultBlankImage_ = std::move(image); }
    // The picture a new asset gets: the default blank picture, or "Clear100" when the document
    // has none yet (which then becomes its default).
    Value imageForNewAsset();

    // --- Changed state -----------------------------------------------------------------------
    bool isDocumentEdited() const { return edited_; }
    void markChanged();
    void markSaved() { edited_ = false; }

    // --- File --------------------------------------------------------------------------------
    QByteArray dataRepresentation() const;
    // Reads a document; a version-1 document shows its alert and is converted. Refuses what is
    // not an inventory with a reason.
    bool loadDataRepresentation(const QByteArray& data, QString* error);
    // Saving is platform::writeGuarded: a file that another program changed since this document
    // read or wrote it is not overwritten unless asked for (changedElsewhere).
    SaveResult saveToFile(const QString& path, OnChange onChange = OnChange::Keep);
    bool readFromFile(const QString& path, QString* error);
    // True when the last document read was a version-1 document.
    bool wasConverted() const { return converted_; }

    // --- Tree commands (each marks the document changed and asks for the charts) -----------
    NodePtr addGroup();
    NodePtr addAsset();
    NodePtr duplicateAsset();
    void deleteSelection();
    void sortGroup();

Q_SIGNALS:
    void editedChanged(bool edited);
    // Something the charts, the totals and the viewer show has changed.
    void inventoryChanged();

private:
    // The document's objects coded into an archive, which then gives its bytes.
    void encode(platform::KeyedArchiver& archiver) const;
    // The tree and the blank picture a document's bytes hold, checked; the bytes and every table
    // of the reading are let go of before the tree is shown (install), which builds its totals.
    struct Decoded {
        NodePtr root;
        Value blank;
    };
    std::optional<Decoded> decode(QByteArrayView data, QString* error);
    void install(Decoded decoded);

    Preferences preferences_;
    OutlineDatasource olds_;
    EditorTableDatasource etds_;
    DepScheduleDataSource dsds_;
    Value defaultBlankImage_;
    bool edited_ = false;
    bool converted_ = false;
    // The file this document last read or wrote, and what the file system said of it then.
    // An inventory may be tens of megabytes: its versions are told apart without reading them.
};

// The detail viewer's data folder, in the per-user cache folder: "Tallymere Data".
QString dataFolderPath();
// Removes the folder with its content and makes it anew; failures are logged.
void createTemporaryDataDirectory();
void removeTemporaryDataDirectory();

} // namespace tallymere
