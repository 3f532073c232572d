// MyDocument: the window of one inventory. It joins the document's core (AssetDocument: the
// asset tree with its totals, the field table, the depreciation schedule, the file), the outline
// drawer with its filter (OutlineFilterModel over OutlineDatasource, MyOutlineView with the
// icon-and-text cell), the editor tab (picture wells, standard fields with the current value
// recomputed as they are typed, the field table, the tools that change the fields of every
// asset), the detail viewer (a web view of the asset's page), the report tab (ReportTextView),
// the four charts (ZVPieChartView, ZVBarChartView), the document's default picture, the
// depreciation schedule sheet, the exports and an undo stack whose clean state is the saved file.
//
// Every change a user makes goes through the undo stack: the core makes the change, the window
// records what the changed nodes were and became (undocommands.h).
#pragma once

#include "assets/core/assetdocument.h"
#include "assets/core/fieldeditor.h"
#include "assets/ui/webviewer.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <set>

class QAction;
class QDialog;
class QPrinter;
class QUndoStack;
class QWebEngineView;
class QProgressBar;
class QLabel;

namespace Ui {
class MyDocument;
class MyDocumentPages;
class DepScheduleSheet;
} // namespace Ui

namespace tallymere {

class OutlineFilterModel;
class ReportBuilder;
struct GroupState;
struct FieldListChange;

class MyDocument : public QMainWindow {
    Q_OBJECT
public:
    explicit MyDocument(platform::PreferencesStore& preferences, QWidget* parent = nullptr);
    ~MyDocument() override;

    AssetDocument& document() { return *doc_; }
    QUndoStack* undoStack() const { return undoStack_; }
    OutlineFilterModel* outlineModel() const { return filter_; }
    const QString& filePath() const { return filePath_; }
    QString displayName() const;

    // --- File ----------------------------------------------------------------------------------
    bool readFromFile(const QString& path, QString* error);
    bool save();
    bool saveAs();
    bool saveToPath(const QString& path);
    void revertDocumentToSaved();
    // The question before closing a changed document: true when the window may close.
    bool canClose();

    // --- Outline -------------------------------------------------------------------------------
    Nodes selectedNodes() const;
    void selectNodes(const Nodes& nodes);
    void addGroup();
    void addAsset();
    void duplicateAsset();
    void deleteSelection();
    void sortGroup();
    void setFilterText(const QString& text);
    void toggleListDrawer();

    // --- Editor --------------------------------------------------------------------------------
    // The asset the editor shows (null before one was selected, and once it left the tree).
    NodePtr editorAsset() const;
    void updateEditor();
    void displayAssetInEditor(const NodePtr& asset);
    void assetStandardFieldChanged();
    void assetImageViewChanged();
    void globalFieldAdd();
    void globalFieldEdit();
    void globalFieldDelete();
    void editCodeAndValueButtonChanged();
    void editMathCodeButtonChanged();
    void editValueFieldChanged();
    void setCustomPreferenceFields();
    void showDepreciationSchedule();
    bool printDepreciationSchedule(QPrinter* printer = nullptr);
    QDialog* depScheduleSheet();

    // --- Report, charts, viewer ----------------------------------------------------------------
    void updateReportSelection();
    void generateSelectedReport();
    bool printReport(QPrinter* printer = nullptr);
    bool saveReport();
    // The Report, Charts and Settings tabs are made when one of them is first shown, or when
    // asked for here (a walk through every control).
    void buildPages();
    bool pagesBuilt() const { return pagesUi_ != nullptr; }
    void updatePieCharts();
    void updateBarCharts();
    bool saveChart();
    void updateViewer();
    void refreshViewer();
    void printViewer();
    // The detail viewer's web view, made when the viewer is first shown.
    QWebEngineView* webView() const { return viewer_ ? viewer_->view() : nullptr; }
    // The page the viewer shows ("asset.html" in the data folder, or the default page).
    const QString& viewerPage() const { return viewerPage_; }

    // --- Settings and exports ------------------------------------------------------------------
    void settingsChanged();
    void exportToGenericSQLFile();
    void exportToCSVTSVFile(const QString& choice);
    void exportToXMLFile();
    void exportToHTMLFiles();

    // --- Undo ----------------------------------------------------------------------------------
    // What the undo commands put back (and forward again).
    void applyAssetData(const NodePtr& asset, const ZVNode::Data& data);
    void applyStructure(const std::vector<GroupState>& groups, const Nodes& selection);
    void applyFieldLists(const std::vector<FieldListChange>& changes, bool after);
    void applyDefaultImage(const Value& image);
    // The drop of rows or text on the outline, in the data source's terms (row -1: on the item).
    bool acceptOutlineDrop(const QMimeData* data, Qt::DropAction action, int row, const QModelIndex& parent);
    // The rows of this document dragged into another one: recorded here as their removal.
    void removeNodesMovedAway(const Nodes& cover);

Q_SIGNALS:
    void documentClosed(tallymere::MyDocument* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void connectControls();
    void connectPageControls();
    Ui::MyDocumentPages& pages() {
        buildPages();
        return *pagesUi_;
    }
    void updateTitle();
    void updateCommands();
    void selectionDidChange();
    void refreshAfterTreeChange();
    void refreshTotals();
    void refreshFieldNameLists();
    void fillEditorControls(ZVNode& asset, const StandardFieldControls& controls);
    StandardFieldControls readEditorControls(const ZVNode& asset) const;
    void setEditorEnabled(bool enabled);
    void applyEnabling(const StandardFieldEnabling& enabling);
    // Records the change of the shown asset's data since the last record as one undo step.
    void recordEditorChange(const QString& text, int mergeKey);
    // Runs a change of the tree and records the groups it touches.
    template <class F>
    void recordStructure(const QString& text, std::set<NodePtr> groups, F&& change);
    void recordFieldLists(const QString& text, const std::function<bool()>& change);
    // A change made outside the undo stack (repairs of older assets): the saved state can no
    // longer be reached by undoing.
    void noteChangeOutsideUndo();
    void showAlert(const QString& title, const QString& message);
    void reportWriteFailure(const QString& what, const platform::WriteResult& result);
    // Makes the viewer on first need; false when it can not be made (the user has been told).
    bool ensureWebView();
    void showProgress(double percent);
    bool isInTree(const ZVNode* node) const;
    void rememberExpansion();
    void restoreExpansion();

    std::unique_ptr<AssetDocument> doc_;
    std::unique_ptr<Ui::MyDocument> ui_;
    std::unique_ptr<Ui::MyDocumentPages> pagesUi_;
    std::unique_ptr<Ui::DepScheduleSheet> scheduleUi_;
    std::unique_ptr<ReportBuilder> report_;
    QDialog* scheduleSheet_ = nullptr;
    OutlineFilterModel* filter_ = nullptr;
    QUndoStack* undoStack_ = nullptr;
    std::unique_ptr<WebViewer> viewer_;
    QProgressBar* exportProgress_ = nullptr;
    QLabel* convertedNote_ = nullptr;
    QAction* duplicateAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* sortAction_ = nullptr;
    QAction* scheduleAction_ = nullptr;
    QAction* revertAction_ = nullptr;
    QString filePath_;
    QString viewerPage_;
    // The asset in the editor, and its data as last recorded.
    std::weak_ptr<ZVNode> editorAsset_;
    ZVNode::Data recordedData_;
    bool updating_ = false;
    bool viewerStale_ = true;
    int recording_ = 0;
    unsigned selectionUpdates_ = 0;
    std::vector<std::weak_ptr<ZVNode>> expanded_;
};

} // namespace tallymere
