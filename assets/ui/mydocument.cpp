/*
 * Runs one inventory document's window around an `AssetDocument`. The outline shows the tree
 * through a filter proxy, and its selection drives the editor, the viewer's page, the report
 * choices and the command states. Every user change becomes one step on `undoStack_`. Edits to an
 * asset compare its data with `recordedData_`, tree changes capture group child lists in
 * `recordStructure`, global field edits snapshot every asset's field list, and default-picture
 * changes are pushed directly. The `apply*` methods put a recorded state back without recording
 * anything. `updating_` silences the control handlers while code fills controls, and `recording_`
 * tells `noteChangeOutsideUndo` that a structure step is open. The report, charts and settings
 * pages, the schedule sheet and the web viewer are each built on first use.
 */
#include "assets/ui/mydocument.h"

#include "assets/core/exports.h"
#include "assets/core/pictures.h"
#include "assets/core/reports.h"
#include "assets/core/treewalks.h"
#include "assets/ui/applicationcontroller.h"
#include "assets/ui/editphotoview.h"
#include "assets/ui/icons.h"
#include "assets/ui/outlinefilter.h"
#include "assets/ui/reporttextview.h"
#include "assets/ui/undocommands.h"
#include "coreframe/ui/zvchartviews.h"
#include "coreframe/ui/zvextensions.h"
#include "coreframe/ui/zvimageandtextcell.h"
#include "platform/cformat.h"
#include "platform/qt/documentprogram.h"
#include "platform/qt/firstframe.h"
#include "platform/services.h"
#include "ui_depschedulesheet.h"
#include "ui_mydocument.h"
#include "ui_mydocumentpages.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

namespace tallymere {

namespace {

// Today's date from the platform clock. It is the reference date for parsing numbers and dates
// typed into the editor.
platform::CalendarDate now() {
    return platform::CalendarDate(platform::Services::clock().now());
}

// A number as the editor shows it for typing: its plain decimal text.
QString numberText(float v) {
    return plainNumber(floatValue(v));
}

// Parses the field's text as a FLOAT field value, with no date format, and narrows the result to
// float.
float numberFrom(const QLineEdit* field) {
    return static_cast<float>(
        parseFieldText(QStringLiteral("FLOAT"), field->text(), QString(), now()).toReal());
}

// The merge keys of the editor's controls: typing on in one control is one undo step.
enum EditorControl {
    // Numbering starts at 1, so no key equals the -1 that the field table and picture changes pass
    // for steps that never merge.
    InitialValueControl = 1,
    LifeControl,
    RateControl,
    SalvageControl,
    CommencementControl,
    DisposalControl,
    OtherControl,
};

// Whether two values of an asset's field list are the very same list.
bool sameList(const Value& a, const Value& b) {
    // Field lists are compared by identity, not content. A list object that was replaced counts as
    // changed even with equal entries, and an untouched list counts as unchanged. Values of other
    // types compare by value.
    if (a.type() != b.type())
        return false;
    if (a.type() != Value::Type::Array)
        return a == b;
    return &a.toArray() == &b.toArray();
}

// The math-code column of the field table: drawn as a borderless pop-up of the ten codes in a
// small font, as the desktop's pop-up cell is, and opened as one by a click or a key. A pop-up
// widget on every row would be made anew for each asset shown, which a large inventory feels.
class FieldTableDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int codeColumn = 2;

    // Caps the size at 10 points. A font sized in pixels reports a point size of -1 and gets 10.
    // Example: 13 becomes 10, and 9 stays 9.
    static QFont smallFont(QFont font) {
        font.setPointSize(std::min(font.pointSize() > 0 ? font.pointSize() : 10, 10));
        return font;
    }
    // Draws the cell's own background without its text, then a frameless combo over it showing the
    // code in the small font. The focus state is stripped so the combo draws no focus ring of its
    // own.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != codeColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        item.text.clear();
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);
        QStyleOptionComboBox combo;
        combo.initFrom(option.widget);
        combo.rect = option.rect;
        combo.state = option.state & ~QStyle::State_HasFocus;
        combo.frame = false;
        combo.currentText = index.data(Qt::DisplayRole).toString();
        painter->save();
        painter->setFont(smallFont(option.font));
        combo.fontMetrics = painter->fontMetrics();
        style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, option.widget);
        style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, option.widget);
        painter->restore();
    }
    // A single left press opens the editor at once instead of waiting for a double-click.
    // Returning true consumes the press so the view does not also handle it.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (index.column() == codeColumn && event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            if (auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget))) {
                view->setCurrentIndex(index);
                view->edit(index);
                return true;
            }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    // Picking an item commits and closes in one go. The pop-up opens on the next pass of the event
    // loop, after the view has shown and placed the editor. The visibility check covers an editor
    // closed before then, and using `combo` as the timer's context drops the call if the combo is
    // destroyed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() != codeColumn)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->addItems(mathCodes());
        combo->setFrame(false);
        combo->setFont(smallFont(combo->font()));
        combo->setAccessibleName(QCoreApplication::translate("tallymere", "Type"));
        connect(combo, &QComboBox::activated, combo, [this, combo] {
            auto* self = const_cast<FieldTableDelegate*>(this);
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        // The cell is a pop-up: opening it shows the choices.
        QTimer::singleShot(0, combo, [combo] {
            if (combo->isVisible())
                combo->showPopup();
        });
        return combo;
    }
    // A code absent from the list gives index -1, so the combo shows no item.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // Writes only when the code really changed, so opening the pop-up and picking the same code
    // makes no model write.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentText() != index.data(Qt::EditRole).toString())
                model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    // Column 1 holds the field's value. It is right-aligned when the code in column 2 is a summed
    // one, as numbers are.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 1) {
            const MathCode code = mathCodeNamed(index.siblingAtColumn(codeColumn).data().toString());
            if (isSummedCode(code))
                option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        }
    }
};

// The schedule's numbers, right-aligned and in money form.
class ScheduleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Float and double values get two decimals through a C-style format, not the locale's.
    // Example: 1234.5 shows as "1234.50".
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        if (value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Double)
            return QString::fromStdString(platform::cformat("%.2f", value.toDouble()));
        return QStyledItemDelegate::displayText(value, locale);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

// Counts windows made in this process and is never decreased. The first window is "Untitled", the
// next "Untitled 2", and so on.
int untitledCount = 0;

} // namespace

// --- Window ----------------------------------------------------------------------------------

MyDocument::MyDocument(platform::PreferencesStore& preferences, QWidget* parent)
    : QMainWindow(parent), doc_(std::make_unique<AssetDocument>(preferences)),
      ui_(std::make_unique<Ui::MyDocument>()) {
    // The window deletes itself once `closeEvent` accepts.
    setAttribute(Qt::WA_DeleteOnClose);
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    setWindowTitle(tr("Untitled"));
    setProperty("untitledNumber", ++untitledCount);
    // Must exist before `buildMenus`, which makes the Undo and Redo actions from it, and before
    // the handlers that push steps.
    undoStack_ = new QUndoStack(this);

    // The outline.
    filter_ = new OutlineFilterModel(&doc_->olds(), this);
    // Snapshots the node's data before the model applies the name, and fails if the model refuses
    // it. Only a real change becomes a Rename step. When the renamed node is the one in the
    // editor, the baseline moves to the new data, so the next editor step does not absorb the
    // rename.
    filter_->renameHandler = [this](const QModelIndex& index, const QVariant& value) {
        const NodePtr node = doc_->olds().nodeForIndex(index)->shared_from_this();
        const ZVNode::Data before = node->nodeData();
        if (!doc_->olds().setData(index, value, Qt::EditRole))
            return false;
        if (node->nodeData() != before) {
            undoStack_->push(new AssetDataCommand(this, node, before, node->nodeData(), tr("Rename")));
            doc_->markChanged();
            if (node == editorAsset())
                recordedData_ = node->nodeData();
            updateViewer();
        }
        return true;
    };
    filter_->dropHandler = [this](const QMimeData* data, Qt::DropAction action, int row,
                                  const QModelIndex& parent) {
        return acceptOutlineDrop(data, action, row, parent);
    };
    // The filter's clear button is a control of its own for a screen reader.
    platform::enableClearButtonWhenDrawn(ui_->filterField, tr("Clear filter"));
    MyOutlineView* outline = ui_->outlineView;
    outline->setModel(filter_);
    outline->setItemDelegateForColumn(OutlineDatasource::ItemNameColumn, new ZVImageAndTextCell(outline));
    outline->setDragEnabled(true);
    outline->setAcceptDrops(true);
    outline->setDropIndicatorShown(true);
    outline->setDragDropMode(QAbstractItemView::DragDrop);
    outline->header()->setStretchLastSection(false);
    outline->header()->setSectionResizeMode(OutlineDatasource::ItemNameColumn, QHeaderView::Stretch);
    // The info column is short ("12 assets"): a width from the font rather than from the rows,
    // which in a large inventory would measure a thousand rows at every change.
    outline->header()->setSectionResizeMode(OutlineDatasource::InfoColumn, QHeaderView::Interactive);
    // The width comes from a sample text plus 24 pixels of padding, measured once from the font.
    outline->header()->resizeSection(OutlineDatasource::InfoColumn,
                                     outline->fontMetrics().horizontalAdvance(tr("00000 assets")) + 24);
    // Expansion is saved as weak node pointers before a reset and reopened after it, because a
    // reset drops the view's expanded state.
    connect(filter_, &QAbstractItemModel::modelAboutToBeReset, this, &MyDocument::rememberExpansion);
    connect(filter_, &QAbstractItemModel::modelReset, this, &MyDocument::restoreExpansion);
    connect(outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MyDocument::selectionDidChange);
    // Selections the datasource asks for, such as after a drop, reach the view through
    // `selectNodes`.
    connect(&doc_->olds(), &OutlineDatasource::selectionChanged, this,
            [this](const Nodes& nodes) { selectNodes(nodes); });

    // The field table.
    QTableView* table = ui_->fieldTableView;
    table->setModel(&doc_->etds());
    table->setItemDelegate(new FieldTableDelegate(table));
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table->setColumnWidth(0, 140);
    // Any key typed in a cell starts editing it, besides a double-click and the edit key.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // Each table edit is its own step (merge key -1). The field name lists and the viewer then
    // follow the new fields.
    connect(&doc_->etds(), &EditorTableDatasource::fieldsChanged, this, [this] {
        recordEditorChange(tr("Edit Field"), -1);
        refreshFieldNameLists();
        updateViewer();
    });

    // Choice lists.
    ui_->assetDepreciationMethodButton->addItems(depreciationMethods());
    ui_->assetDepreciationConventionButton->addItems(depreciationConventions());
    ui_->addMathCodeButton->addItems(mathCodes());
    ui_->editMathCodeButton->addItems(mathCodes());
    for (QLineEdit* e : {ui_->editIntField, ui_->editFloatField, ui_->editCurrencyField})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Progress of exports, in the status bar.
    exportProgress_ = new QProgressBar(this);
    exportProgress_->setRange(0, 100);
    exportProgress_->setMaximumWidth(200);
    exportProgress_->setAccessibleName(tr("Export progress"));
    exportProgress_->hide();
    statusBar()->addPermanentWidget(exportProgress_);
    convertedNote_ = new QLabel(this);
    convertedNote_->hide();
    statusBar()->addWidget(convertedNote_);

    // Menus come before `setEditorEnabled` and `updateCommands` below, which use the schedule,
    // duplicate, delete and sort actions `buildMenus` creates.
    buildMenus();
    connectControls();

    connect(doc_.get(), &AssetDocument::editedChanged, this, [this](bool edited) {
        setWindowModified(edited);
        updateTitle();
    });
    connect(doc_.get(), &AssetDocument::inventoryChanged, this, [this] {
        updatePieCharts();
        updateBarCharts();
        refreshTotals();
    });
    // Undoing or redoing back to the saved step marks the document saved again; leaving it marks
    // it changed.
    connect(undoStack_, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (clean)
            doc_->markSaved();
        else
            doc_->markChanged();
        setWindowModified(doc_->isDocumentEdited());
        updateTitle();
    });

    // Opening the window.
    if (!holdsImage(doc_->defaultBlankImage()))
        doc_->setDefaultBlankImage(imageValue(builtinImage(QStringLiteral("defaultBlankA"))));
    ui_->tabView->setCurrentIndex(0);
    ui_->listDrawer->setVisible(doc_->preferences().openListDrawer());
    resizeDocks({ui_->listDrawer}, {300}, Qt::Horizontal);
    // The editor stays disabled until a single asset is selected.
    setEditorEnabled(false);
    updatePieCharts();
    updateBarCharts();
    refreshTotals();
    refreshFieldNameLists();
    updateReportSelection();
    editCodeAndValueButtonChanged();
    updateCommands();
    updateTitle();
    resize(1200, 760);
}

// `viewer_` is released before the members and child widgets it is placed among.
MyDocument::~MyDocument() {
    // The web view's page goes before the window's other parts.
    viewer_.reset();
}

// An unsaved window is named from its number. Example: number 3 gives "Untitled 3"; number 1 gives
// plain "Untitled".
QString MyDocument::displayName() const {
    if (!filePath_.isEmpty())
        return QFileInfo(filePath_).fileName();
    const int n = property("untitledNumber").toInt();
    return n > 1 ? tr("Untitled %1").arg(n) : tr("Untitled");
}

// Qt replaces the "[*]" placeholder with its modified mark while the window is marked modified.
void MyDocument::updateTitle() {
    setWindowFilePath(filePath_);
    setWindowTitle(tr("%1[*] — Tallymere").arg(displayName()));
    setWindowModified(doc_->isDocumentEdited());
}

void MyDocument::buildMenus() {
    auto* controller = ApplicationController::instance();
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(tr("&File"));
    file->addAction(tr("&New"), QKeySequence::New, controller, [controller] { controller->newDocument(); });
    file->addAction(tr("&Open…"), QKeySequence::Open, controller,
                    [this, controller] { controller->openDocumentPanel(this); });
    // The recent list is rebuilt by the controller each time the menu is about to open.
    QMenu* recent = file->addMenu(tr("Open &Recent"));
    recent->setObjectName(QStringLiteral("recentMenu"));
    connect(recent, &QMenu::aboutToShow, controller,
            [controller, recent] { controller->fillRecentMenu(recent); });
    file->addSeparator();
    file->addAction(tr("&Close"), QKeySequence::Close, this, &QWidget::close);
    file->addAction(tr("&Save"), QKeySequence::Save, this, &MyDocument::save);
    file->addAction(tr("Save &As…"), QKeySequence::SaveAs, this, &MyDocument::saveAs);
    revertAction_ = file->addAction(tr("Re&vert to Saved"), this, &MyDocument::revertDocumentToSaved);
    revertAction_->setObjectName(QStringLiteral("revertAction"));
    file->addSeparator();
    QMenu* exports = file->addMenu(tr("&Export"));
    exports->addAction(tr("&SQL Script…"), this, &MyDocument::exportToGenericSQLFile);
    QMenu* text = exports->addMenu(tr("&Text"));
    // One action per text format. Each lambda holds its own copy of the title, which
    // `exportToCSVTSVFile` looks up again.
    for (const TextChoice& c : textChoices())
        text->addAction(c.title + QStringLiteral("…"), this,
                        [this, title = c.title] { exportToCSVTSVFile(title); });
    exports->addAction(tr("&XML Property List…"), this, &MyDocument::exportToXMLFile);
    exports->addAction(tr("&HTML Pages…"), this, &MyDocument::exportToHTMLFiles);
    file->addAction(tr("Page &Templates…"), controller, &ApplicationController::openTemplateEditor);
    file->addSeparator();
    file->addAction(tr("&Print Report…"), QKeySequence::Print, this, [this] { printReport(); });
    file->addSeparator();
    file->addAction(tr("&Quit"), QKeySequence::Quit, controller, &ApplicationController::quit);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    // These actions follow the stack, enabling themselves and naming the step they would undo or
    // redo.
    QAction* undo = undoStack_->createUndoAction(this, tr("&Undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = undoStack_->createRedoAction(this, tr("&Redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence::Redo});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    // F2 starts renaming the current row in its name column, even if the current index is on
    // another column.
    QAction* rename = edit->addAction(tr("Re&name"), QKeySequence(Qt::Key_F2), this, [this] {
        const QModelIndex current = ui_->outlineView->currentIndex();
        if (current.isValid())
            ui_->outlineView->edit(current.siblingAtColumn(0));
    });
    rename->setObjectName(QStringLiteral("renameAction"));
    // Find opens the drawer if it is closed and selects the filter text, so typing replaces it.
    edit->addAction(tr("&Find…"), QKeySequence::Find, this, [this] {
        ui_->listDrawer->show();
        ui_->filterField->setFocus();
        ui_->filterField->selectAll();
    });
    edit->addSeparator();
    edit->addAction(tr("Pre&ferences…"), QKeySequence::Preferences, controller,
                    &ApplicationController::showPreferences);

    QMenu* asset = bar->addMenu(tr("&Asset"));
    QAction* addGroup = asset->addAction(tr("Add &Group"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
                                         this, &MyDocument::addGroup);
    addGroup->setObjectName(QStringLiteral("addGroupAction"));
    QAction* addAsset =
        asset->addAction(tr("Add &Asset"), QKeySequence(Qt::CTRL | Qt::Key_I), this, &MyDocument::addAsset);
    addAsset->setObjectName(QStringLiteral("addAssetAction"));
    duplicateAction_ = asset->addAction(tr("&Duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
                                        &MyDocument::duplicateAsset);
    duplicateAction_->setObjectName(QStringLiteral("duplicateAction"));
    deleteAction_ = asset->addAction(tr("De&lete"), this, &MyDocument::deleteSelection);
    deleteAction_->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::CTRL | Qt::Key_Backspace)});
    // The shortcut fires only while focus is inside a widget the action belongs to. Added only to
    // the outline, Delete there removes rows, while the editor's text fields keep the key.
    deleteAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    deleteAction_->setObjectName(QStringLiteral("deleteAction"));
    // Delete works in the outline; the editor's fields keep the key for their text.
    ui_->outlineView->addAction(deleteAction_);
    sortAction_ = asset->addAction(tr("&Sort Group"), this, &MyDocument::sortGroup);
    sortAction_->setObjectName(QStringLiteral("sortAction"));
    asset->addSeparator();
    scheduleAction_ = asset->addAction(tr("Depreciation Sc&hedule…"), QKeySequence(Qt::CTRL | Qt::Key_J),
                                       this, &MyDocument::showDepreciationSchedule);
    scheduleAction_->setObjectName(QStringLiteral("scheduleAction"));

    QMenu* view = bar->addMenu(tr("&View"));
    QAction* drawer = ui_->listDrawer->toggleViewAction();
    drawer->setText(tr("Asset &List"));
    drawer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    view->addAction(drawer);
    view->addSeparator();
    const QStringList tabKeys = {tr("Editor"), tr("Viewer"), tr("Report"), tr("Charts"), tr("Settings")};
    // Tab i gets Alt+(i+1) and the tab's title without its mnemonic ampersand. Example: the first
    // tab answers Alt+1.
    for (int i = 0; i < ui_->tabView->count(); ++i)
        view->addAction(ui_->tabView->tabText(i).remove(QLatin1Char('&')),
                        QKeySequence(Qt::ALT | (Qt::Key_1 + i)), this,
                        [this, i] { ui_->tabView->setCurrentIndex(i); });
    view->addSeparator();
    view->addAction(tr("Re&fresh Viewer"), QKeySequence::Refresh, this, &MyDocument::refreshViewer);

    controller->addApplicationMenus(bar, this);
}

void MyDocument::connectControls() {
    // Drawer buttons.
    connect(ui_->addGroupButton, &QToolButton::clicked, this, &MyDocument::addGroup);
    connect(ui_->addAssetButton, &QToolButton::clicked, this, &MyDocument::addAsset);
    connect(ui_->duplicateButton, &QToolButton::clicked, this, &MyDocument::duplicateAsset);
    connect(ui_->deleteButton, &QToolButton::clicked, this, &MyDocument::deleteSelection);
    connect(ui_->sortButton, &QToolButton::clicked, this, &MyDocument::sortGroup);
    connect(ui_->filterField, &QLineEdit::textChanged, this, &MyDocument::setFilterText);

    // Standard fields: numbers are taken as they are typed, dates when the field is left.
    const std::pair<QLineEdit*, int> numbers[] = {{ui_->assetInitialValueField, InitialValueControl},
                                                  {ui_->assetDepreciationLifeField, LifeControl},
                                                  {ui_->assetDepreciationRateField, RateControl},
                                                  {ui_->assetSalvageValueField, SalvageControl}};
    // `textEdited` fires only for the user's typing, not for `setText`, so filling the editor
    // records nothing. The asset is updated first, so `recordEditorChange` can compare the new
    // data with the baseline. Each field's merge key joins its successive keystrokes into one
    // step.
    for (const auto& [field, key] : numbers)
        connect(field, &QLineEdit::textEdited, this, [this, key = key] {
            assetStandardFieldChanged();
            recordEditorChange(tr("Typing"), key);
        });
    const std::pair<QLineEdit*, int> dates[] = {{ui_->assetCommencementDateField, CommencementControl},
                                                {ui_->assetDisposalDateField, DisposalControl}};
    // Dates are taken when the field is left, so a partly typed date is not parsed on every
    // keystroke.
    for (const auto& [field, key] : dates)
        connect(field, &QLineEdit::editingFinished, this, [this, key = key] {
            assetStandardFieldChanged();
            recordEditorChange(tr("Date Change"), key);
        });
    // `activated` and `clicked` are the user-only signals, so setting these controls from code
    // does not record.
    for (QComboBox* c : {ui_->assetDepreciationMethodButton, ui_->assetDepreciationConventionButton})
        connect(c, &QComboBox::activated, this, [this] {
            assetStandardFieldChanged();
            recordEditorChange(tr("Depreciation Change"), OtherControl);
        });
    for (QCheckBox* c : {ui_->assetDisposedButton, ui_->assetDepreciationHalfFirstButton})
        connect(c, &QCheckBox::clicked, this, [this] {
            assetStandardFieldChanged();
            recordEditorChange(tr("Depreciation Change"), OtherControl);
        });
    connect(ui_->showScheduleButton, &QPushButton::clicked, this, &MyDocument::showDepreciationSchedule);

    // Pictures.
    const struct {
        EditPhotoView* well;
        QToolButton* add;
        QToolButton* clear;
    } wells[] = {{ui_->imageViewOne, ui_->photoAddButtonOne, ui_->photoClearButtonOne},
                 {ui_->imageViewTwo, ui_->photoAddButtonTwo, ui_->photoClearButtonTwo},
                 {ui_->imageViewThree, ui_->photoAddButtonThree, ui_->photoClearButtonThree}};
    // Each well's changed signal feeds the shared handler, which reads all three wells together.
    for (const auto& w : wells) {
        connect(w.add, &QToolButton::clicked, w.well, &PictureWell::photoAddButtonPressed);
        connect(w.clear, &QToolButton::clicked, w.well, &EditPhotoView::photoClearButtonPressed);
        connect(w.well, &PictureWell::changed, this, &MyDocument::assetImageViewChanged);
    }

    // Global field tools.
    connect(ui_->addFieldButton, &QPushButton::clicked, this, &MyDocument::globalFieldAdd);
    connect(ui_->addFieldNameField, &QLineEdit::returnPressed, this, &MyDocument::globalFieldAdd);
    connect(ui_->editFieldButton, &QPushButton::clicked, this, &MyDocument::globalFieldEdit);
    connect(ui_->deleteFieldButton, &QPushButton::clicked, this, &MyDocument::globalFieldDelete);
    connect(ui_->editCodeAndValueButton, &QCheckBox::toggled, this,
            &MyDocument::editCodeAndValueButtonChanged);
    connect(ui_->editMathCodeButton, &QComboBox::currentIndexChanged, this,
            &MyDocument::editMathCodeButtonChanged);
    connect(ui_->editFieldNameButton, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // The new name starts as the old one, so changing only the value is one step.
        ui_->editFieldNameField->setText(name);
    });
    // Every value input mirrors into `editFieldValueField`, the text `globalFieldEdit` parses.
    for (QLineEdit* e : {ui_->editStringField, ui_->editIntField, ui_->editFloatField, ui_->editCurrencyField,
                         ui_->editDateField})
        connect(e, &QLineEdit::textChanged, this, &MyDocument::editValueFieldChanged);
    for (QRadioButton* r : {ui_->editBoolYes, ui_->editBoolNo})
        connect(r, &QRadioButton::toggled, this, &MyDocument::editValueFieldChanged);

    // Report, charts, viewer, settings.
    connect(ui_->refreshViewerButton, &QPushButton::clicked, this, &MyDocument::refreshViewer);
    connect(ui_->printViewerButton, &QPushButton::clicked, this, &MyDocument::printViewer);
    // The report, charts and settings pages are built the first time one is shown. The viewer is
    // created on its first showing, and a page that went stale while hidden is written then.
    connect(ui_->tabView, &QTabWidget::currentChanged, this, [this] {
        QWidget* shown = ui_->tabView->currentWidget();
        if (shown == ui_->reportTab || shown == ui_->chartsTab || shown == ui_->settingsTab)
            buildPages();
        if (shown == ui_->viewTab) {
            ensureWebView();
            if (viewerStale_)
                updateViewer();
        }
    });
}

// Called once, from `buildPages`, right after the page widgets exist.
void MyDocument::connectPageControls() {
    connect(pagesUi_->blankAddButton, &QPushButton::clicked, pagesUi_->blankImageIconView,
            &PictureWell::photoAddButtonPressed);
    connect(pagesUi_->photoDefaultButton, &QPushButton::clicked, pagesUi_->blankImageIconView,
            &BlankImageIconView::photoDefaultButtonPressed);
    connect(pagesUi_->photoAssetsBoxButton, &QPushButton::clicked, pagesUi_->blankImageIconView,
            &BlankImageIconView::photoAssetsBoxButtonPressed);
    connect(pagesUi_->blankImageIconView, &PictureWell::changed, this, &MyDocument::settingsChanged);
    connect(pagesUi_->generateReportButton, &QPushButton::clicked, this, &MyDocument::generateSelectedReport);
    connect(pagesUi_->printReportButton, &QPushButton::clicked, this, [this] { printReport(); });
    connect(pagesUi_->saveReportButton, &QPushButton::clicked, this, &MyDocument::saveReport);
    connect(pagesUi_->saveChartButton, &QPushButton::clicked, this, &MyDocument::saveChart);
}

// `pagesUi_` doubles as the built flag. The callback places each page by its object name, and any
// name but "reportPage" or "chartsPage" goes to the settings tab. Charts and report choices are
// refreshed at the end, because their update methods return early while `pagesUi_` is null.
void MyDocument::buildPages() {
    if (pagesUi_)
        return;
    // Each page fills the tab the window keeps for it.
    pagesUi_ = platform::makePages<Ui::MyDocumentPages>([this](QWidget* page) -> QWidget* {
        const QString name = page->objectName();
        if (name == QLatin1String("reportPage"))
            return ui_->reportTab;
        return name == QLatin1String("chartsPage") ? ui_->chartsTab : ui_->settingsTab;
    });
    pagesUi_->busyIndicator->hide();
    pagesUi_->chartTabView->setCurrentIndex(0);
    // `setImage` emits nothing, so showing the document's picture does not look like a user change
    // to `settingsChanged`.
    pagesUi_->blankImageIconView->setImage(doc_->defaultBlankImage());
    connectPageControls();
    // The pages show what the document holds.
    updatePieCharts();
    updateBarCharts();
    updateReportSelection();
}

// --- Outline ---------------------------------------------------------------------------------

Nodes MyDocument::selectedNodes() const {
    // The selected rows that are on show, top to bottom. Ordered by their paths of row numbers
    // (which is the order on screen) rather than by walking every row shown, which in a large
    // inventory would cost the whole outline at every click.
    std::vector<std::pair<std::vector<int>, QModelIndex>> rows;
    // Rows hidden inside closed groups are skipped. Each row's path of row numbers from the top is
    // compared element by element, which matches screen order. Example: path [0,2] sorts before
    // [1], since 0 < 1.
    for (const QModelIndex& i : ui_->outlineView->selectionModel()->selectedRows(0)) {
        if (!isItemShown(ui_->outlineView, i))
            continue;
        std::vector<int> path;
        for (QModelIndex p = i; p.isValid(); p = p.parent())
            path.insert(path.begin(), p.row());
        rows.emplace_back(std::move(path), i);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Nodes nodes;
    for (const auto& row : rows) {
        // Rows map back to the datasource through the filter; a row with no source index is left
        // out.
        const QModelIndex source = filter_->mapToSource(row.second);
        if (source.isValid())
            nodes.push_back(doc_->olds().nodeForIndex(source)->shared_from_this());
    }
    return nodes;
}

// Ancestors are expanded so every node asked for can be seen. Each selection covers the row from
// the name column to the info column. The current index moves with `NoUpdate`, so it adds nothing
// to the selection by itself.
void MyDocument::selectNodes(const Nodes& nodes) {
    QItemSelection selection;
    QModelIndex first;
    for (const NodePtr& n : nodes) {
        const QModelIndex proxy = filter_->mapFromSource(doc_->olds().indexForNode(n.get()));
        if (!proxy.isValid())
            continue;
        for (QModelIndex p = proxy.parent(); p.isValid(); p = p.parent())
            ui_->outlineView->expand(p);
        selection.select(proxy, proxy.siblingAtColumn(OutlineDatasource::InfoColumn));
        if (!first.isValid())
            first = proxy;
    }
    QItemSelectionModel* model = ui_->outlineView->selectionModel();
    if (first.isValid())
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    // `selectionDidChange` raises `selectionUpdates_` each time it runs. An unchanged counter
    // means the view sent no signal, so the handler is called here once instead.
    const unsigned before = selectionUpdates_;
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first.isValid())
        ui_->outlineView->scrollTo(first);
    // A selection equal to the last one sends no signal, yet the window must follow an edit;
    // one that did change was followed already (twice would write the viewer's page twice).
    if (selectionUpdates_ == before)
        selectionDidChange();
}

// The datasource is given the view's selection first, because `updateEditor`, `updateViewer` and
// the report choices all read it from there.
void MyDocument::selectionDidChange() {
    ++selectionUpdates_;
    const Nodes nodes = selectedNodes();
    doc_->olds().setSelectedNodes(nodes);
    updateEditor();
    updateViewer();
    updateReportSelection();
    refreshFieldNameLists();
    refreshTotals();
    updateCommands();
}

void MyDocument::updateCommands() {
    const OutlineDatasource& olds = doc_->olds();
    ui_->duplicateButton->setEnabled(olds.canDuplicate());
    ui_->deleteButton->setEnabled(olds.canDelete());
    ui_->sortButton->setEnabled(olds.canSort());
    duplicateAction_->setEnabled(olds.canDuplicate());
    deleteAction_->setEnabled(olds.canDelete());
    sortAction_->setEnabled(olds.canSort());
    scheduleAction_->setEnabled(editorAsset() != nullptr);
    revertAction_->setEnabled(!filePath_.isEmpty());
}

// Walks up to the top of the node's ancestry. The node is in the tree only when that top is the
// document's root and the node is not the root itself. A detached node, such as one just deleted,
// and null both give false.
bool MyDocument::isInTree(const ZVNode* node) const {
    if (!node)
        return false;
    const ZVNode* n = node;
    for (NodePtr p = n->nodeParent(); p; p = p->nodeParent())
        n = p.get();
    return n == doc_->rootNode().get() && node != doc_->rootNode().get();
}

// A depth-first walk that descends only into expanded rows, so closed groups cost nothing. Weak
// pointers let nodes deleted during the reset drop out quietly in `restoreExpansion`.
void MyDocument::rememberExpansion() {
    expanded_.clear();
    // Only the groups that are open: a closed group's rows are not asked for.
    std::vector<QModelIndex> stack{QModelIndex()};
    while (!stack.empty()) {
        const QModelIndex parent = stack.back();
        stack.pop_back();
        const int rows = filter_->rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex i = filter_->index(r, 0, parent);
            if (ui_->outlineView->isExpanded(i)) {
                expanded_.push_back(doc_->olds().nodeForIndex(filter_->mapToSource(i))->weak_from_this());
                stack.push_back(i);
            }
        }
    }
}

void MyDocument::restoreExpansion() {
    for (const auto& weak : expanded_)
        if (NodePtr n = weak.lock()) {
            const QModelIndex i = filter_->mapFromSource(doc_->olds().indexForNode(n.get()));
            if (i.isValid())
                ui_->outlineView->expand(i);
        }
    expanded_.clear();
}

// The caller must list every group whose children the change touches; the root is always added.
// Child lists and leaf flags of those groups are captured before and after. A step is pushed only
// if some group differs, while the refresh runs either way. `recording_` stays raised while the
// change runs.
template <class F>
void MyDocument::recordStructure(const QString& text, std::set<NodePtr> groups, F&& change) {
    groups.insert(doc_->rootNode());
    const std::vector<NodePtr> list(groups.begin(), groups.end());
    std::vector<GroupState> before = captureGroups(list);
    const Nodes selectionBefore = doc_->olds().selectedNodes();
    ++recording_;
    change();
    --recording_;
    std::vector<GroupState> after = captureGroups(list);
    bool changed = false;
    for (std::size_t i = 0; i < before.size(); ++i)
        changed = changed || before[i].children != after[i].children || before[i].leaf != after[i].leaf;
    if (changed)
        undoStack_->push(new StructureCommand(this, std::move(before), std::move(after), selectionBefore,
                                              doc_->olds().selectedNodes(), text));
    refreshAfterTreeChange();
}

// An asset that has left the tree is dropped from the editor, and the editor is disabled.
void MyDocument::refreshAfterTreeChange() {
    if (!isInTree(editorAsset().get()) && editorAsset()) {
        editorAsset_.reset();
        doc_->etds().setCurrentNode(nullptr);
        setEditorEnabled(false);
    }
    updatePieCharts();
    updateBarCharts();
    refreshTotals();
    refreshFieldNameLists();
    updateCommands();
}

// After the step is recorded, the new row goes into rename mode if the filter shows it.
void MyDocument::addGroup() {
    std::set<NodePtr> groups{doc_->olds().targetPosition().first};
    NodePtr added;
    recordStructure(tr("Add Group"), groups, [&] { added = doc_->addGroup(); });
    if (added) {
        const QModelIndex i = filter_->mapFromSource(doc_->olds().indexForNode(added.get()));
        if (i.isValid())
            ui_->outlineView->edit(i);
    }
}

void MyDocument::addAsset() {
    std::set<NodePtr> groups{doc_->olds().targetPosition().first};
    const Value blankBefore = doc_->defaultBlankImage();
    NodePtr added;
    recordStructure(tr("Add Asset"), groups, [&] { added = doc_->addAsset(); });
    // `addAsset` can change the document's default picture, so the settings well is updated, if
    // the pages exist, when it did.
    if (!(doc_->defaultBlankImage() == blankBefore) && pagesUi_)
        pagesUi_->blankImageIconView->setImage(doc_->defaultBlankImage());
    if (added) {
        const QModelIndex i = filter_->mapFromSource(doc_->olds().indexForNode(added.get()));
        if (i.isValid())
            ui_->outlineView->edit(i);
    }
}

void MyDocument::duplicateAsset() {
    if (!doc_->olds().canDuplicate())
        return;
    std::set<NodePtr> groups{doc_->olds().targetPosition().first};
    NodePtr added;
    recordStructure(tr("Duplicate"), groups, [&] { added = doc_->duplicateAsset(); });
    if (added) {
        const QModelIndex i = filter_->mapFromSource(doc_->olds().indexForNode(added.get()));
        if (i.isValid())
            ui_->outlineView->edit(i);
    }
}

void MyDocument::deleteSelection() {
    if (!doc_->olds().canDelete())
        return;
    // Deleting changes the lists of the selected nodes' parents; those parents are the groups
    // captured.
    std::set<NodePtr> groups;
    for (const NodePtr& n : doc_->olds().selectedNodes())
        if (NodePtr p = n->nodeParent())
            groups.insert(p);
    recordStructure(tr("Delete"), groups, [&] { doc_->deleteSelection(); });
}

// The top is the first selected node, or the root when nothing is selected. Every group beneath it
// is captured as well, so any reordering below the top is in the step.
void MyDocument::sortGroup() {
    if (!doc_->olds().canSort())
        return;
    const Nodes& selected = doc_->olds().selectedNodes();
    const NodePtr top = selected.empty() ? doc_->rootNode() : selected.front();
    std::set<NodePtr> groups;
    std::vector<NodePtr> stack{top};
    while (!stack.empty()) {
        NodePtr n = stack.back();
        stack.pop_back();
        if (n->isGroup()) {
            groups.insert(n);
            for (const NodePtr& c : n->children())
                stack.push_back(c);
        }
    }
    recordStructure(tr("Sort"), groups, [&] { doc_->sortGroup(); });
}

// Callers other than the field can set the filter, and the field then shows it; the check skips
// the write when the field already holds the text. While a filter is set every group is expanded,
// so matches inside closed groups show.
void MyDocument::setFilterText(const QString& text) {
    if (ui_->filterField->text() != text)
        ui_->filterField->setText(text);
    filter_->setFilterText(text);
    if (!filter_->filterText().isEmpty())
        ui_->outlineView->expandAll();
}

void MyDocument::toggleListDrawer() {
    ui_->listDrawer->setVisible(!ui_->listDrawer->isVisible());
}

// Handles drags from this outline, from another open window's outline, or with no node data at
// all. A source outline that belongs to no open window is refused. The target group and its parent
// are captured, plus the source parents only when the source is this document; the other window
// records its own removal. A drop the datasource would refuse returns before any step is started.
bool MyDocument::acceptOutlineDrop(const QMimeData* data, Qt::DropAction action, int row,
                                   const QModelIndex& parent) {
    OutlineDatasource& olds = doc_->olds();
    ZVNode* item = parent.isValid() ? olds.nodeForIndex(parent) : nullptr;
    auto* nodes = qobject_cast<const NodeDragMimeData*>(data);
    OutlineDatasource* source = nodes && nodes->source ? nodes->source.data() : nullptr;
    MyDocument* sourceWindow = nullptr;
    if (source && source != &olds) {
        for (MyDocument* w : ApplicationController::instance()->documents())
            if (&w->document().olds() == source)
                sourceWindow = w;
        if (!sourceWindow)
            return false;
    }
    // The groups the drop touches: where the rows go, and where they come from.
    std::set<NodePtr> groups;
    if (item) {
        groups.insert(item->shared_from_this());
        if (NodePtr p = item->nodeParent())
            groups.insert(p);
    }
    Nodes cover;
    if (source) {
        cover = ZVNode::minimumNodeCoverFromNodesInArray(source->draggedNodes());
        if (source == &olds)
            for (const NodePtr& n : cover)
                if (NodePtr p = n->nodeParent())
                    groups.insert(p);
    }
    if (!olds.canDropMimeData(data, action, row, 0, parent))
        return false;
    bool accepted = false;
    recordStructure(tr("Drop"), groups, [&] {
        if (sourceWindow) {
            // The rows leave the other document (a step of its own) and copies of them, with
            // their identifiers, come here: the two documents never share a node, so each
            // one's undo stays its own.
            Nodes copies;
            // Walks each copy and its original in step, child by child, giving each copied node
            // its original's identifier. The walk stops at the shorter child count.
            for (const NodePtr& n : cover) {
                NodePtr copy = n->copy();
                std::vector<std::pair<ZVNode*, const ZVNode*>> pairs{{copy.get(), n.get()}};
                while (!pairs.empty()) {
                    auto [c, o] = pairs.back();
                    pairs.pop_back();
                    c->setNodeID(o->nodeID());
                    for (std::size_t k = 0; k < c->numberOfChildren() && k < o->numberOfChildren(); ++k)
                        pairs.push_back({c->childAtIndex(k).get(), o->childAtIndex(k).get()});
                }
                copies.push_back(copy);
            }
            // Removal runs first as a step of the other window. The dragged nodes are then swapped
            // for the copies, so the drop below inserts the copies.
            sourceWindow->removeNodesMovedAway(cover);
            source->setDraggedNodes(copies);
        }
        accepted = olds.dropMimeData(data, action, row, 0, parent);
        doc_->markChanged();
        doc_->assetsChanged({});
    });
    return accepted;
}

// Deletes the moved nodes through the document's normal delete, as a structure step of this
// window. This replaces the datasource's selection with those nodes.
void MyDocument::removeNodesMovedAway(const Nodes& cover) {
    std::set<NodePtr> groups;
    for (const NodePtr& n : cover)
        if (NodePtr p = n->nodeParent())
            groups.insert(p);
    recordStructure(tr("Move to Another Document"), groups, [&] {
        doc_->olds().setSelectedNodes(cover);
        doc_->deleteSelection();
    });
}

// All groups are emptied before any is refilled, so a node that moves between two recorded groups
// ends with the parent whose list holds it. A child whose parent already points at another node is
// left alone. The selection is restored only for nodes still in the tree.
void MyDocument::applyStructure(const std::vector<GroupState>& groups, const Nodes& selection) {
    for (const GroupState& g : groups)
        for (const NodePtr& c : g.node->children())
            if (c->nodeParent() == g.node)
                c->setNodeParent(nullptr);
    for (const GroupState& g : groups) {
        g.node->setChildren(g.children);
        g.node->setNodeLeaf(g.leaf);
        for (const NodePtr& c : g.children)
            c->setNodeParent(g.node);
    }
    doc_->olds().reload();
    doc_->assetsChanged({});
    Nodes shown;
    for (const NodePtr& n : selection)
        if (isInTree(n.get()))
            shown.push_back(n);
    selectNodes(shown);
    refreshAfterTreeChange();
}

// --- Editor ----------------------------------------------------------------------------------

NodePtr MyDocument::editorAsset() const {
    return editorAsset_.lock();
}

void MyDocument::setEditorEnabled(bool enabled) {
    ui_->standardFieldsBox->setEnabled(enabled);
    ui_->picturesBox->setEnabled(enabled);
    ui_->fieldsBox->setEnabled(enabled);
    scheduleAction_->setEnabled(enabled);
}

// Only a single selected asset that is not already in the editor is loaded. Any other selection
// leaves the editor showing the last asset.
void MyDocument::updateEditor() {
    const Nodes& selected = doc_->olds().selectedNodes();
    if (selected.size() == 1 && selected.front()->isLeaf() && selected.front() != editorAsset())
        displayAssetInEditor(selected.front());
}

// Whether the asset needs repair is judged before the core calls, which fill in what is missing.
// The controls are filled, then run through the same logic as an edit, to get the enabling and the
// current value. A repair is marked outside undo. The baseline is taken last, so the repair is not
// folded into the next step.
void MyDocument::displayAssetInEditor(const NodePtr& asset) {
    if (!asset || !asset->isLeaf())
        return;
    editorAsset_ = asset;
    // An older asset lacking the two newest entries, or carrying a former method name, is
    // repaired as it is shown: a change of the file that undo does not take back.
    const bool repairs = asset->objectForKey(key::assetSalvageValue).isNull() ||
                         asset->objectForKey(key::assetDepreciationConvention).isNull() ||
                         currentMethodName(methodOf(*asset)) != methodOf(*asset);
    doc_->etds().setCurrentNode(asset);
    StandardFieldControls controls = tallymere::displayAssetInEditor(*doc_, *asset);
    fillEditorControls(*asset, controls);
    const StandardFieldEnabling enabling = tallymere::assetStandardFieldChanged(*doc_, *asset, controls);
    updating_ = true;
    applyEnabling(enabling);
    ui_->assetCurrentValueField->setText(formatNumber("%.2f", controls.currentValue));
    ui_->assetSalvageValueField->setText(numberText(controls.salvageValue));
    // An asset without a convention shows none selected (index -1), rather than the first choice.
    if (!controls.convention)
        ui_->assetDepreciationConventionButton->setCurrentIndex(-1);
    updating_ = false;
    if (repairs)
        noteChangeOutsideUndo();
    recordedData_ = asset->nodeData();
    setEditorEnabled(true);
}

// Holds `updating_` for the whole fill, so no handler treats these writes as edits.
void MyDocument::fillEditorControls(ZVNode& asset, const StandardFieldControls& c) {
    updating_ = true;
    const QString fmt = doc_->preferences().fieldDateFormat();
    ui_->assetIDField->setText(QString::fromStdString(asset.nodeID()));
    ui_->assetInitialValueField->setText(numberText(c.initialValue));
    ui_->assetCurrentValueField->setText(formatNumber("%.2f", c.currentValue));
    ui_->assetCommencementDateField->setText(c.commencementDate.toString(fmt));
    ui_->assetDisposalDateField->setText(c.disposalDate.toString(fmt));
    ui_->assetDepreciationLifeField->setText(numberText(c.life));
    ui_->assetDepreciationRateField->setText(c.rate ? numberText(*c.rate) : QString());
    ui_->assetSalvageValueField->setText(numberText(c.salvageValue));
    ui_->assetDisposedButton->setChecked(c.disposed);
    ui_->assetDepreciationHalfFirstButton->setChecked(c.halfFirst);
    // A method not in the list is appended and selected. The item then stays in the list for later
    // assets.
    int m = ui_->assetDepreciationMethodButton->findText(c.method);
    if (m < 0) {
        // A method the program does not know still shows as what the asset holds.
        ui_->assetDepreciationMethodButton->addItem(c.method);
        m = ui_->assetDepreciationMethodButton->count() - 1;
    }
    ui_->assetDepreciationMethodButton->setCurrentIndex(m);
    ui_->assetDepreciationConventionButton->setCurrentIndex(
        c.convention ? ui_->assetDepreciationConventionButton->findText(*c.convention) : -1);
    applyEnabling(enablingForMethod(c.method));
    // The wells use `setImage`, so loading the pictures emits no `changed`.
    ui_->imageViewOne->setImage(asset.objectForKey(key::assetImage));
    ui_->imageViewTwo->setImage(asset.objectForKey(key::assetImageTwo));
    ui_->imageViewThree->setImage(asset.objectForKey(key::assetImageThree));
    updating_ = false;
}

void MyDocument::applyEnabling(const StandardFieldEnabling& e) {
    ui_->assetDepreciationConventionButton->setEnabled(e.conventionEnabled);
    ui_->assetDepreciationRateField->setEnabled(e.rateEditable);
    ui_->assetDepreciationHalfFirstButton->setEnabled(e.halfFirstEnabled);
}

StandardFieldControls MyDocument::readEditorControls(const ZVNode& asset) const {
    StandardFieldControls c;
    const QString fmt = doc_->preferences().fieldDateFormat();
    const platform::CalendarDate today = now();
    // Text that does not parse keeps the asset's stored date, or today if it has none. Example:
    // "abc" in a field whose asset holds a date leaves that date.
    auto date = [&](const QLineEdit* field, const std::string& k) {
        const platform::CalendarDate stored = dateOf(asset, k).value_or(today);
        // Text that is no date keeps the date the asset holds.
        return platform::CalendarDate::parse(field->text(), fmt, today, true).value_or(stored);
    };
    c.initialValue = numberFrom(ui_->assetInitialValueField);
    c.commencementDate = date(ui_->assetCommencementDateField, key::assetCommencementDate);
    c.disposalDate = date(ui_->assetDisposalDateField, key::assetDisposalDate);
    c.life = numberFrom(ui_->assetDepreciationLifeField);
    c.disposed = ui_->assetDisposedButton->isChecked();
    c.method = ui_->assetDepreciationMethodButton->currentText();
    c.halfFirst = ui_->assetDepreciationHalfFirstButton->isChecked();
    c.salvageValue = numberFrom(ui_->assetSalvageValueField);
    // Index -1, no convention selected, leaves `convention` empty. Likewise a blank rate field
    // leaves `rate` empty.
    if (ui_->assetDepreciationConventionButton->currentIndex() >= 0)
        c.convention = ui_->assetDepreciationConventionButton->currentText();
    if (!ui_->assetDepreciationRateField->text().trimmed().isEmpty())
        c.rate = numberFrom(ui_->assetDepreciationRateField);
    return c;
}

// Returns early while code fills controls or when the editor's asset has left the tree. The core
// call stores the controls into the asset and leaves in `c` the current value to show. The fields
// are then rewritten under `updating_`.
void MyDocument::assetStandardFieldChanged() {
    if (updating_)
        return;
    const NodePtr asset = editorAsset();
    if (!asset || !isInTree(asset.get()))
        return;
    StandardFieldControls c = readEditorControls(*asset);
    const bool repairs = asset->objectForKey(key::assetSalvageValue).isNull() ||
                         asset->objectForKey(key::assetDepreciationConvention).isNull();
    const StandardFieldEnabling enabling = tallymere::assetStandardFieldChanged(*doc_, *asset, c);
    if (repairs)
        noteChangeOutsideUndo();
    updating_ = true;
    applyEnabling(enabling);
    ui_->assetCurrentValueField->setText(formatNumber("%.2f", c.currentValue));
    // A negative salvage the asset stored as 0 is shown as 0. Example: typing -50 leaves the field
    // reading 0.
    if (c.salvageValue == 0 && numberFrom(ui_->assetSalvageValueField) < 0)
        ui_->assetSalvageValueField->setText(numberText(0));
    const QString fmt = doc_->preferences().fieldDateFormat();
    // A date field that was left shows the date it was read as.
    if (!ui_->assetCommencementDateField->hasFocus())
        ui_->assetCommencementDateField->setText(c.commencementDate.toString(fmt));
    if (!ui_->assetDisposalDateField->hasFocus())
        ui_->assetDisposalDateField->setText(c.disposalDate.toString(fmt));
    updating_ = false;
}

// Records nothing when the asset's data equals the baseline. Otherwise the step runs from the
// baseline to the new data, and the new data becomes the baseline for the next step.
void MyDocument::recordEditorChange(const QString& text, int mergeKey) {
    const NodePtr asset = editorAsset();
    if (!asset)
        return;
    ZVNode::Data after = asset->nodeData();
    if (after == recordedData_)
        return;
    undoStack_->push(new AssetDataCommand(this, asset, recordedData_, after, text, mergeKey));
    recordedData_ = std::move(after);
    doc_->markChanged();
    updateViewer();
}

// Resetting the clean state means undoing back to the saved step can no longer mark the document
// saved while the change stays. Inside a structure step this is skipped, because undoing that step
// removes the repaired node whole.
void MyDocument::noteChangeOutsideUndo() {
    // A node made in the step being recorded is repaired within that step: undo takes it away
    // whole.
    if (undoStack_->isClean() && recording_ == 0)
        undoStack_->resetClean();
    doc_->markChanged();
}

// Sets the data and tells the document, then repaints the asset's row across its columns. If the
// asset is in the tree, the editor is refilled without storing anything and the baseline reset.
// The row is selected under `updating_`, restored afterwards, so the selection handlers write
// nothing into the asset.
void MyDocument::applyAssetData(const NodePtr& asset, const ZVNode::Data& data) {
    asset->setNodeData(data);
    doc_->assetChanged(*asset);
    const QModelIndex i = doc_->olds().indexForNode(asset.get());
    if (i.isValid())
        Q_EMIT doc_->olds().dataChanged(i, i.siblingAtColumn(OutlineDatasource::InfoColumn));
    if (isInTree(asset.get())) {
        // The editor shows the asset as it now is, without storing anything into it.
        editorAsset_ = asset;
        doc_->etds().setCurrentNode(asset);
        const StandardFieldControls c = tallymere::displayAssetInEditor(*doc_, *asset);
        fillEditorControls(*asset, c);
        recordedData_ = asset->nodeData();
        setEditorEnabled(true);
        const bool wasUpdating = updating_;
        updating_ = true;
        selectNodes({asset});
        updating_ = wasUpdating;
    }
    refreshFieldNameLists();
    updateViewer();
}

// The core call may change the three values. The wells are set to whatever it leaves, and then one
// step is recorded that never merges.
void MyDocument::assetImageViewChanged() {
    const NodePtr asset = editorAsset();
    if (updating_ || !asset || !isInTree(asset.get()))
        return;
    std::array<Value, 3> wells = {ui_->imageViewOne->image(), ui_->imageViewTwo->image(),
                                  ui_->imageViewThree->image()};
    tallymere::assetImageViewChanged(*asset, wells);
    ui_->imageViewOne->setImage(wells[0]);
    ui_->imageViewTwo->setImage(wells[1]);
    ui_->imageViewThree->setImage(wells[2]);
    recordEditorChange(tr("Change Picture"), -1);
}

// A list is rebuilt only if its names differ, keeping the previous choice or falling back to the
// first. Signals are blocked during the rebuild, so the rename field is seeded only when it is
// empty.
void MyDocument::refreshFieldNameLists() {
    const QStringList names = doc_->totals().all().sortedFieldNames();
    for (QComboBox* c : {ui_->editFieldNameButton, ui_->deleteFieldNameButton}) {
        QStringList shown;
        for (int i = 0; i < c->count(); ++i)
            shown << c->itemText(i);
        if (shown == names)
            continue;
        const QString current = c->currentText();
        const QSignalBlocker block(c);
        c->clear();
        c->addItems(names);
        c->setCurrentIndex(std::max(0, c->findText(current)));
        if (c == ui_->editFieldNameButton && ui_->editFieldNameField->text().isEmpty())
            ui_->editFieldNameField->setText(c->currentText());
    }
    const bool any = !names.isEmpty();
    ui_->editFieldButton->setEnabled(any);
    ui_->deleteFieldButton->setEnabled(any);
}

// Snapshots every asset's field list before the change. A change that reports false records and
// refreshes nothing. Only lists replaced by the change enter the step. The editor's table and
// baseline are then reset, so the next editor step does not repeat this one.
void MyDocument::recordFieldLists(const QString& text, const std::function<bool()>& change) {
    std::vector<std::pair<NodePtr, Value>> before;
    forEachLeaf(*doc_->rootNode(), [&](ZVNode& a) {
        before.emplace_back(a.shared_from_this(), a.objectForKey(key::assetFields));
    });
    if (!change())
        return;
    std::vector<FieldListChange> changes;
    for (auto& [asset, list] : before) {
        Value after = asset->objectForKey(key::assetFields);
        if (!sameList(list, after))
            changes.push_back({asset, std::move(list), std::move(after)});
    }
    if (!changes.empty())
        undoStack_->push(new FieldListsCommand(this, std::move(changes), text));
    if (const NodePtr shown = editorAsset()) {
        doc_->etds().setCurrentNode(shown);
        recordedData_ = shown->nodeData();
    }
    refreshFieldNameLists();
    updateViewer();
}

// Puts back each asset's field list, the after or the before value, and refreshes as
// `recordFieldLists` does, without pushing a step.
void MyDocument::applyFieldLists(const std::vector<FieldListChange>& changes, bool after) {
    std::vector<ZVNode*> assets;
    assets.reserve(changes.size());
    for (const FieldListChange& c : changes) {
        c.asset->setObject(after ? c.after : c.before, key::assetFields);
        assets.push_back(c.asset.get());
    }
    doc_->assetsChanged(assets);
    if (const NodePtr shown = editorAsset()) {
        doc_->etds().setCurrentNode(shown);
        recordedData_ = shown->nodeData();
    }
    refreshFieldNameLists();
    updateViewer();
}

// The name field is cleared and the message shown only when the core call added the field.
void MyDocument::globalFieldAdd() {
    const QString name = ui_->addFieldNameField->text();
    const QString code = ui_->addMathCodeButton->currentText();
    bool added = false;
    recordFieldLists(tr("Add Field “%1”").arg(name),
                     [&] { return added = tallymere::globalFieldAdd(*doc_, name, code); });
    if (added) {
        ui_->addFieldNameField->clear();
        statusBar()->showMessage(tr("The field “%1” was added to every asset.").arg(name), 5000);
    }
}

void MyDocument::globalFieldEdit() {
    const QString oldName = ui_->editFieldNameButton->currentText();
    const QString newName = ui_->editFieldNameField->text();
    if (oldName.isEmpty())
        return;
    bool edited = false;
    // With "code and value" checked, the value text is parsed under the chosen code, using the
    // preference date format and today.
    recordFieldLists(tr("Edit Fields “%1”").arg(oldName), [&] {
        if (ui_->editCodeAndValueButton->isChecked()) {
            const QString code = ui_->editMathCodeButton->currentText();
            const Value value = parseFieldText(code, ui_->editFieldValueField->text(),
                                               doc_->preferences().fieldDateFormat(), now());
            edited = tallymere::globalFieldEdit(*doc_, oldName, newName, value, code);
        } else {
            // Without a new code and value every field keeps its own: only the name changes.
            edited = tallymere::globalFieldRename(*doc_, oldName, newName);
        }
        return edited;
    });
    if (edited) {
        // The list now holds the new name; selecting it keeps the edited field chosen.
        ui_->editFieldNameButton->setCurrentIndex(ui_->editFieldNameButton->findText(newName));
        statusBar()->showMessage(tr("The fields “%1” were changed.").arg(oldName), 5000);
    }
}

void MyDocument::globalFieldDelete() {
    const QString name = ui_->deleteFieldNameButton->currentText();
    if (name.isEmpty())
        return;
    bool deleted = false;
    recordFieldLists(tr("Delete Fields “%1”").arg(name),
                     [&] { return deleted = tallymere::globalFieldDelete(*doc_, name); });
    if (deleted)
        statusBar()->showMessage(tr("The fields “%1” were removed from every asset.").arg(name), 5000);
}

// Turning the option on or off clears the value. When off, every value input is disabled, and a
// rename keeps each field's own value and code.
void MyDocument::editCodeAndValueButtonChanged() {
    const bool on = ui_->editCodeAndValueButton->isChecked();
    ui_->editMathCodeButton->setEnabled(on);
    ui_->editFieldValueField->clear();
    if (on) {
        editMathCodeButtonChanged();
    } else {
        for (QWidget* w :
             {static_cast<QWidget*>(ui_->editStringField), static_cast<QWidget*>(ui_->editIntField),
              static_cast<QWidget*>(ui_->editFloatField), static_cast<QWidget*>(ui_->editCurrencyField),
              static_cast<QWidget*>(ui_->editDateField), static_cast<QWidget*>(ui_->editBoolYes),
              static_cast<QWidget*>(ui_->editBoolNo)})
            w->setEnabled(false);
    }
}

// Enables only the input that matches the chosen code's kind and shows its page. An empty date
// input is seeded with today in the preference format before the value is mirrored.
void MyDocument::editMathCodeButtonChanged() {
    if (!ui_->editCodeAndValueButton->isChecked())
        return;
    const ValueInput input = valueInputForCode(ui_->editMathCodeButton->currentText());
    const struct {
        ValueInput input;
        QWidget* page;
        std::vector<QWidget*> controls;
    } pages[] = {
        {ValueInput::String, ui_->editStringPage, {ui_->editStringField}},
        {ValueInput::Integer, ui_->editIntPage, {ui_->editIntField}},
        {ValueInput::Float, ui_->editFloatPage, {ui_->editFloatField}},
        {ValueInput::Currency, ui_->editCurrencyPage, {ui_->editCurrencyField}},
        {ValueInput::Date, ui_->editDatePage, {ui_->editDateField}},
        {ValueInput::YesNo, ui_->editBoolPage, {ui_->editBoolYes, ui_->editBoolNo}},
    };
    for (const auto& p : pages) {
        for (QWidget* c : p.controls)
            c->setEnabled(p.input == input);
        if (p.input == input)
            ui_->editValueStack->setCurrentWidget(p.page);
    }
    if (input == ValueInput::Date && ui_->editDateField->text().isEmpty())
        ui_->editDateField->setText(now().toString(doc_->preferences().fieldDateFormat()));
    editValueFieldChanged();
}

// A yes/no value is mirrored as the text "Yes" or "No". The other kinds mirror their input's text
// as it stands.
void MyDocument::editValueFieldChanged() {
    if (!ui_->editCodeAndValueButton->isChecked())
        return;
    QString value;
    switch (valueInputForCode(ui_->editMathCodeButton->currentText())) {
    case ValueInput::String:
        value = ui_->editStringField->text();
        break;
    case ValueInput::Integer:
        value = ui_->editIntField->text();
        break;
    case ValueInput::Float:
        value = ui_->editFloatField->text();
        break;
    case ValueInput::Currency:
        value = ui_->editCurrencyField->text();
        break;
    case ValueInput::Date:
        value = ui_->editDateField->text();
        break;
    case ValueInput::YesNo:
        value = ui_->editBoolYes->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No");
        break;
    }
    ui_->editFieldValueField->setText(value);
}

// Asset fields are shown again because the date format may have changed.
void MyDocument::setCustomPreferenceFields() {
    doc_->setCustomPreferenceFields();
    // Dates are shown again in the format in force.
    if (const NodePtr asset = editorAsset(); asset && isInTree(asset.get())) {
        doc_->etds().setCurrentNode(asset);
        fillEditorControls(*asset, tallymere::displayAssetInEditor(*doc_, *asset));
    }
    updateViewer();
}

// The depreciation schedule sheet, made when first asked for.
QDialog* MyDocument::depScheduleSheet() {
    if (scheduleSheet_)
        return scheduleSheet_;
    scheduleUi_ = std::make_unique<Ui::DepScheduleSheet>();
    scheduleSheet_ = new QDialog(this);
    scheduleUi_->setupUi(scheduleSheet_);
    scheduleSheet_->setWindowModality(Qt::WindowModal);
    scheduleUi_->depScheduleTable->setModel(&doc_->dsds());
    scheduleUi_->depScheduleTable->setItemDelegate(new ScheduleDelegate(scheduleUi_->depScheduleTable));
    scheduleUi_->depScheduleTable->verticalHeader()->hide();
    scheduleUi_->depScheduleTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(scheduleUi_->closeScheduleButton, &QPushButton::clicked, scheduleSheet_, &QDialog::accept);
    connect(scheduleUi_->printScheduleButton, &QPushButton::clicked, this,
            [this] { printDepreciationSchedule(); });
    return scheduleSheet_;
}

// Uses a single selected asset, or else the editor's asset. Loading the schedule can change the
// stored method, which is marked outside undo. For the editor's own asset the method shown is the
// editor's current choice.
void MyDocument::showDepreciationSchedule() {
    const Nodes& selected = doc_->olds().selectedNodes();
    NodePtr asset = selected.size() == 1 && selected.front()->isLeaf() ? selected.front() : editorAsset();
    if (!asset || !asset->isLeaf() || !isInTree(asset.get()))
        return;
    const QString methodBefore = methodOf(*asset);
    doc_->dsds().setCurrentNode(asset);
    if (methodOf(*asset) != methodBefore)
        noteChangeOutsideUndo();
    QDialog* sheet = depScheduleSheet();
    scheduleUi_->scheduleNameField->setText(OutlineDatasource::nameText(*asset));
    scheduleUi_->scheduleIDField->setText(QString::fromStdString(asset->nodeID()));
    scheduleUi_->scheduleMethodField->setText(
        asset == editorAsset() ? ui_->assetDepreciationMethodButton->currentText() : methodOf(*asset));
    sheet->show();
    sheet->raise();
}

// Builds the sheet first if needed. With no printer given, the print is asked for through a
// dialog.
bool MyDocument::printDepreciationSchedule(QPrinter* printer) {
    depScheduleSheet();
    return printQuickAndDirty(scheduleUi_->depScheduleTable, printer, printer == nullptr);
}

// --- Report, charts, viewer --------------------------------------------------------------------

void MyDocument::updateReportSelection() {
    if (!pagesUi_)
        return;
    QComboBox* choice = pagesUi_->reportChoiceButton;
    ReportChoices c;
    c.shown = choice->currentText();
    auto* items = qobject_cast<QStandardItemModel*>(choice->model());
    if (items) {
        c.groupEnabled = items->item(1)->isEnabled();
        c.assetEnabled = items->item(2)->isEnabled();
    }
    c = tallymere::updateReportSelection(c, doc_->olds().selectedNodes());
    if (items) {
        items->item(1)->setEnabled(c.groupEnabled);
        items->item(2)->setEnabled(c.assetEnabled);
    }
    choice->setCurrentIndex(choice->findText(c.shown));
}

// The summary needs no selection; any other report needs exactly one selected node. The view shows
// the builder's document, so the builder is kept in `report_` and replaced only when a report is
// made.
void MyDocument::generateSelectedReport() {
    const QString choice = pages().reportChoiceButton->currentText();
    const Nodes& selected = doc_->olds().selectedNodes();
    const NodePtr node = selected.size() == 1 ? selected.front() : nullptr;
    if (choice != QLatin1String(summaryChoice) && !node)
        return;
    pagesUi_->busyIndicator->show();
    auto builder = std::make_unique<ReportBuilder>(doc_->preferences().fieldDateFormat());
    const QString methodBefore = node ? methodOf(*node) : QString();
    if (generateReport(*builder, choice, doc_->olds().totals(), node, doc_->dsds())) {
        pagesUi_->reportTextView->setDocument(&builder->document());
        report_ = std::move(builder);
    }
    if (node && methodOf(*node) != methodBefore)
        noteChangeOutsideUndo();
    pagesUi_->busyIndicator->hide();
}

// Generates a report first if none has been made yet.
bool MyDocument::printReport(QPrinter* printer) {
    if (!report_)
        generateSelectedReport();
    return pages().reportTextView->print(printer);
}

bool MyDocument::saveReport() {
    if (!report_)
        generateSelectedReport();
    return pages().reportTextView->saveReport();
}

void MyDocument::updatePieCharts() {
    if (!pagesUi_)
        return;
    const GroupTotals& all = doc_->totals().all();
    clearAndRebuildPieChartA(*pagesUi_->pieChartA, all);
    clearAndRebuildPieChartB(*pagesUi_->pieChartB, all);
    pagesUi_->pieChartA->update();
    pagesUi_->pieChartB->update();
}

void MyDocument::updateBarCharts() {
    if (!pagesUi_)
        return;
    const GroupTotals& all = doc_->totals().all();
    clearAndRebuildBarChartA(*pagesUi_->barChartA, all);
    clearAndRebuildBarChartB(*pagesUi_->barChartB, all);
    pagesUi_->barChartA->update();
    pagesUi_->barChartB->update();
}

// Looks in the current chart tab for a pie chart, then a bar chart, and reports false if neither
// is there.
bool MyDocument::saveChart() {
    QWidget* current = pages().chartTabView->currentWidget();
    if (auto* pie = current->findChild<ZVPieChartView*>())
        return pie->saveChartToDisk();
    if (auto* bar = current->findChild<ZVBarChartView*>())
        return bar->saveChartToDisk();
    return false;
}

// Created once. A failure shows an alert and leaves `viewer_` null, so the next call tries again.
// A new viewer is marked stale, so its first showing writes the page.
bool MyDocument::ensureWebView() {
    if (viewer_)
        return true;
    QString error;
    viewer_ = WebViewer::make(ui_->viewerContainer, &error);
    if (!viewer_) {
        showAlert(tr("The viewer could not be started."), error);
        return false;
    }
    viewerStale_ = true;
    return true;
}

void MyDocument::updateViewer() {
    // The page is written only for a viewer on show: every asset selected would otherwise
    // write three pictures and a page to the disk.
    if (!viewer_ || ui_->tabView->currentWidget() != ui_->viewTab) {
        viewerStale_ = true;
        return;
    }
    viewerStale_ = false;
    const Nodes& selected = doc_->olds().selectedNodes();
    // With no selection or several, the default page is shown only if no page has been shown yet;
    // otherwise the last page stays.
    if (selected.size() != 1) {
        if (viewerPage_.isEmpty())
            viewer_->setHtml(loadTemplate(QStringLiteral("default_page")));
        return;
    }
    const NodePtr node = selected.front();
    if (node->isGroup()) {
        viewerPage_ = QStringLiteral("default_page");
        viewer_->setHtml(loadTemplate(QStringLiteral("default_page")));
        return;
    }
    // An asset's page is written to disk and loaded from there. When no page comes back, the
    // viewer keeps what it had.
    if (auto page =
            displayAssetInViewer(*node, doc_->defaultBlankImage(), doc_->preferences().fieldDateFormat())) {
        viewerPage_ = *page;
        viewer_->load(QUrl::fromLocalFile(*page));
    }
}

// Switching to the viewer tab already writes a stale page through the tab handler. The update and
// reload below make sure the shown page is fresh either way.
void MyDocument::refreshViewer() {
    if (!ensureWebView())
        return;
    if (ui_->tabView->currentWidget() != ui_->viewTab)
        ui_->tabView->setCurrentWidget(ui_->viewTab);
    updateViewer();
    viewer_->reload();
}

void MyDocument::printViewer() {
    if (!ensureWebView())
        return;
    // The printer lives on the heap because the viewer prints after this method returns. It is
    // deleted on cancel, or by the callback once printing ends.
    auto* printer = new QPrinter(QPrinter::HighResolution);
    QPrintDialog dialog(printer, this);
    dialog.setWindowTitle(tr("Print Page"));
    if (dialog.exec() != QDialog::Accepted) {
        delete printer;
        return;
    }
    viewer_->print(printer, [printer] { delete printer; });
}

void MyDocument::refreshTotals() {
    // Example: 12 assets show as "12 Assets".
    ui_->totalField->setText(
        QString::fromStdString(platform::cformat("%u Assets", doc_->totals().all().totalLeafNodes())));
}

// --- Settings and exports --------------------------------------------------------------------

void MyDocument::settingsChanged() {
    const Value before = doc_->defaultBlankImage();
    const Value after = pages().blankImageIconView->image();
    if (before == after)
        return;
    doc_->setDefaultBlankImage(after);
    // The default picture is saved with the document, so a change of it is a change of the file.
    undoStack_->push(new DefaultImageCommand(this, before, after, tr("Change Default Picture")));
    doc_->markChanged();
    updateViewer();
}

// Puts a recorded picture back, in the document and in the well if the pages exist, without
// pushing a step.
void MyDocument::applyDefaultImage(const Value& image) {
    doc_->setDefaultBlankImage(image);
    if (pagesUi_)
        pagesUi_->blankImageIconView->setImage(image);
    updateViewer();
}

void MyDocument::showAlert(const QString& title, const QString& message) {
    platform::runSheetAlert(this, title, message);
}

void MyDocument::reportWriteFailure(const QString& what, const platform::WriteResult& result) {
    platform::Services::log().write(QStringLiteral("%1: %2").arg(what, result.error));
    showAlert(what, result.error);
}

// The bar shows only while the percent is above 0, so each export ends with `showProgress(0)` to
// hide it. Events are processed so the bar repaints, while user input waits until the export ends.
void MyDocument::showProgress(double percent) {
    exportProgress_->setVisible(percent > 0);
    exportProgress_->setValue(static_cast<int>(percent));
    // The bar moves while the export runs; what the user types waits for its end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The whole script is built before the save panel opens. The suggested name is the window's name
// with ".sql". Example: "Untitled 2" becomes "Untitled 2.sql".
void MyDocument::exportToGenericSQLFile() {
    const QString script = sqlScript(*doc_->rootNode(), doc_->preferences().includeCommentsInSQLFiles(),
                                     [this](double p) { showProgress(p); });
    showProgress(0);
    const auto path =
        platform::askSavePath(this, QStringLiteral("Export SQL"),
                              QFileInfo(displayName()).completeBaseName() + QStringLiteral(".sql"),
                              QStringLiteral("sql"), QDir::homePath());
    if (!path)
        return;
    if (auto r = platform::writeFileAtomically(*path, script.toUtf8()); !r)
        reportWriteFailure(tr("The SQL script could not be written."), r);
}

// An unknown format title does nothing. Here the path is asked first, and the text is built only
// after it is chosen.
void MyDocument::exportToCSVTSVFile(const QString& choice) {
    const auto c = textChoiceNamed(choice);
    if (!c)
        return;
    const auto path =
        platform::askSavePath(this, QStringLiteral("Export Assets to Text File"),
                              QFileInfo(displayName()).completeBaseName() + QStringLiteral(".txt"),
                              QStringLiteral("txt"), QDir::homePath());
    if (!path)
        return;
    const QString text =
        delimitedText(*doc_->rootNode(), c->lineEnd, c->delimiter, [this](double p) { showProgress(p); });
    showProgress(0);
    if (auto r = platform::writeFileAtomically(*path, text.toUtf8()); !r)
        reportWriteFailure(tr("The text file could not be written."), r);
}

// An export that produces nothing ends quietly, with no panel and no alert.
void MyDocument::exportToXMLFile() {
    const auto xml = xmlPropertyList(*doc_->rootNode(), [this](double p) { showProgress(p); });
    showProgress(0);
    if (!xml)
        return;
    const auto path =
        platform::askSavePath(this, QStringLiteral("Export to XML"),
                              QFileInfo(displayName()).completeBaseName() + QStringLiteral(".xml"),
                              QStringLiteral("xml"), QDir::homePath());
    if (!path)
        return;
    if (auto r = platform::writeFileAtomically(*path, QByteArray::fromStdString(*xml)); !r)
        reportWriteFailure(tr("The XML file could not be written."), r);
}

// An inventory with no assets ends before the folder panel opens.
void MyDocument::exportToHTMLFiles() {
    if (doc_->totals().all().totalLeafNodes() == 0)
        return;
    platform::FilePanel panel;
    panel.title = QStringLiteral("Export HTML to Directory");
    panel.directory = QDir::homePath();
    panel.sheet = true;
    panel.parent = this;
    const auto folder = platform::Services::panels().folderPath(panel);
    if (!folder)
        return;
    const platform::WriteResult r =
        exportHTMLFiles(*doc_->rootNode(), doc_->defaultBlankImage(), doc_->preferences().fieldDateFormat(),
                        *folder, [this](double p) { showProgress(p); });
    showProgress(0);
    if (!r)
        reportWriteFailure(tr("The HTML pages could not all be written."), r);
}

// --- File --------------------------------------------------------------------------------------

bool MyDocument::readFromFile(const QString& path, QString* error) {
    // A failed read returns at once, leaving the window's path, undo history and editor as they
    // were.
    if (!doc_->readFromFile(path, error))
        return false;
    filePath_ = QFileInfo(path).absoluteFilePath();
    if (!holdsImage(doc_->defaultBlankImage()))
        doc_->setDefaultBlankImage(imageValue(builtinImage(QStringLiteral("defaultBlankA"))));
    if (pagesUi_)
        pagesUi_->blankImageIconView->setImage(doc_->defaultBlankImage());
    // The loaded file is the new saved state, with no undo history before it.
    undoStack_->clear();
    undoStack_->setClean();
    editorAsset_.reset();
    doc_->etds().setCurrentNode(nullptr);
    setEditorEnabled(false);
    if (doc_->wasConverted()) {
        convertedNote_->setText(tr("Converted from a version 1 document: saving writes the current format."));
        convertedNote_->show();
    } else {
        convertedNote_->hide();
    }
    refreshAfterTreeChange();
    updateReportSelection();
    // Clearing the page name makes `updateViewer` write the default page, even when no single node
    // is selected.
    viewerPage_.clear();
    updateViewer();
    updateTitle();
    return true;
}

bool MyDocument::save() {
    return filePath_.isEmpty() ? saveAs() : saveToPath(filePath_);
}

// Suggests the window's name with the document extension, in the folder of the current file if
// there is one.
bool MyDocument::saveAs() {
    const auto path =
        platform::askDocumentSavePath(this, tr("Save Inventory"),
                                      QFileInfo(displayName()).completeBaseName() + QStringLiteral(".") +
                                          QString::fromLatin1(documentExtension),
                                      QString::fromLatin1(documentExtension), filePath_);
    return path && saveToPath(*path);
}

// If a standard field still has focus, `editingFinished` is emitted for it. A date typed but not
// yet left is then stored and recorded before writing. A failed or cancelled save returns false
// and changes nothing in the window.
bool MyDocument::saveToPath(const QString& path) {
    // A field being typed in counts as part of the document.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        if (auto* edit = qobject_cast<QLineEdit*>(focus); edit && ui_->standardFieldsBox->isAncestorOf(edit))
            Q_EMIT edit->editingFinished();
    if (!platform::saveGuardedDocument(this, displayName(), [&](platform::OnChange onChange) {
            return doc_->saveToFile(path, onChange);
        }))
        return false;
    filePath_ = QFileInfo(path).absoluteFilePath();
    undoStack_->setClean();
    doc_->markSaved();
    convertedNote_->hide();
    ApplicationController::instance()->noteRecentDocument(filePath_);
    updateTitle();
    updateCommands();
    return true;
}

// Asks only when there are unsaved changes; any answer but "Revert", button 0, keeps the document.
void MyDocument::revertDocumentToSaved() {
    if (filePath_.isEmpty())
        return;
    if (doc_->isDocumentEdited()) {
        platform::Alert ask;
        ask.title = tr("Revert to the saved “%1”?").arg(displayName());
        ask.message = tr("The changes made since it was saved are lost.");
        ask.buttons = {tr("Revert"), tr("Cancel")};
        ask.sheet = true;
        ask.parent = this;
        if (platform::Services::alerts().runAlert(ask) != 0)
            return;
    }
    QString error;
    if (!readFromFile(filePath_, &error))
        showAlert(tr("The document “%1” could not be read.").arg(displayName()), error);
}

// "Save" closes only if saving succeeds, so a cancelled save panel keeps the window open. "Close
// without Saving" (2) closes, and "Cancel" or any other answer keeps it.
bool MyDocument::canClose() {
    if (!doc_->isDocumentEdited())
        return true;
    platform::Alert ask;
    ask.title = tr("Save the changes to “%1” before closing?").arg(displayName());
    ask.message = tr("If you don't save, your changes will be lost.");
    ask.buttons = {tr("Save"), tr("Cancel"), tr("Close without Saving")};
    ask.sheet = true;
    ask.parent = this;
    switch (platform::Services::alerts().runAlert(ask)) {
    case 0:
        return save();
    case 2:
        return true;
    default:
        return false;
    }
}

void MyDocument::closeEvent(QCloseEvent* event) {
    if (!canClose()) {
        event->ignore();
        return;
    }
    // The schedule sheet is hidden before the window is accepted for closing. Listeners hear
    // `documentClosed` only after that.
    if (scheduleSheet_)
        scheduleSheet_->hide();
    event->accept();
    Q_EMIT documentClosed(this);
}

} // namespace tallymere
