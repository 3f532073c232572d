// The wiring of Tallymere's document window, offscreen: the editor follows the outline, the
// standard fields recompute as they are typed, the tools for every asset's fields with their
// alerts, drags within and between windows, undo and redo, the report's PDF, exports through
// save panels, pictures dropped on the wells and the document's file.
#include "assets/core/depreciation.h"
#include "assets/ui/editphotoview.h"
#include "assets/ui/tests/uifixture.h"

#include "coreframe/ui/zvchartviews.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

using namespace tallymere;
using test::UiFixture;

namespace {

template <class T>
T* child(QWidget* w, const char* name) {
    // A missing widget aborts the whole run with its name, rather than leaving a null pointer to
    // crash later.
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

QString text(QWidget* w, const char* name) {
    return child<QLineEdit>(w, name)->text();
}

// Types into a field as a user does: the keys go to the focused field.
void type(QWidget* w, const char* name, const QString& keys, bool clearFirst = false) {
    auto* field = child<QLineEdit>(w, name);
    field->setFocus();
    // Select-all then Backspace empties the field the way a user would, so the field gets a
    // keystroke's edit signals rather than a setText.
    if (clearFirst) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    QTest::keyClicks(field, keys);
}

void choose(QWidget* w, const char* name, const QString& item) {
    auto* combo = child<QComboBox>(w, name);
    const int i = combo->findText(item);
    // QVERIFY2 returns from this helper only; the test that called it goes on after recording the
    // failure.
    QVERIFY2(i >= 0, qPrintable(item));
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted by hand to reach handlers connected to it.
    Q_EMIT combo->activated(i);
}

QStringList names(const Nodes& nodes) {
    QStringList out;
    for (const NodePtr& n : nodes)
        out << textOf(*n, key::itemName);
    return out;
}

QStringList fieldNames(const NodePtr& asset) {
    QStringList out;
    for (const auto& f : fieldsOf(*asset))
        out << f->fieldName();
    return out;
}

} // namespace

class TallymereWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

private Q_SLOTS:
    // A fresh fixture for each test, so every test starts from the sample inventory with its own
    // fakes.
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup() { f.reset(); }

    void selectingAnAssetFillsTheEditor() {
        MyDocument* w = f->window();
        const NodePtr tv = UiFixture::node(w, {"Electronics", "Television"});
        w->selectNodes({tv});
        QCOMPARE(w->editorAsset(), tv);
        // The ID field shows the node's own identifier.
        QCOMPARE(text(w, "assetIDField"), QString::fromStdString(tv->nodeID()));
        QCOMPARE(text(w, "assetInitialValueField"), QStringLiteral("900"));
        QCOMPARE(text(w, "assetCommencementDateField"), QStringLiteral("01 Jul 2021"));
        QCOMPARE(child<QComboBox>(w, "assetDepreciationMethodButton")->currentText(),
                 QStringLiteral("Declining Balance (200%)"));
        QCOMPARE(child<QComboBox>(w, "assetDepreciationConventionButton")->currentText(),
                 QStringLiteral("Mid Year"));
        // The current value is computed as the asset is shown.
        QCOMPARE(text(w, "assetCurrentValueField"),
                 formatNumber("%.2f", currentValueOfAsset(*tv, platform::CalendarDate(f->fakes.clock.time))));
        auto* table = child<QTableView>(w, "fieldTableView");
        // The television has two fields; row 1, column 1 is the second field's value.
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("TV-42"));
        QCOMPARE(table->model()->index(1, 1).data().toString(), QStringLiteral("Yes"));
        auto* editNames = child<QComboBox>(w, "editFieldNameButton");
        QCOMPARE(editNames->count(), 2);
        QCOMPARE(editNames->itemText(0), QStringLiteral("Serial"));

        // A group, or two rows, leave the editor as it was; another asset replaces it.
        w->selectNodes({UiFixture::node(w, {"Furniture"})});
        // Selecting a group leaves the last asset in the editor.
        QCOMPARE(w->editorAsset(), tv);
        // With two rows selected, the editor still shows the television's 900.
        w->selectNodes({UiFixture::node(w, {"Furniture", "Sofa"}), UiFixture::node(w, {"Lamp"})});
        QCOMPARE(text(w, "assetInitialValueField"), QStringLiteral("900"));
        w->selectNodes({UiFixture::node(w, {"Lamp"})});
        QCOMPARE(text(w, "assetInitialValueField"), QStringLiteral("60"));
        // The lamp has no fields, so its field table is empty.
        QCOMPARE(table->model()->rowCount(), 0);
        // The four assets of the sample are the sofa, the table, the television and the lamp.
        QCOMPARE(child<QLabel>(w, "totalField")->text(), QStringLiteral("4 Assets"));
        // Showing assets that were whole changed nothing the file holds.
        QVERIFY(!w->document().isDocumentEdited());
    }

    void theTypeCellOfAFieldIsAPopUp() {
        MyDocument* w = f->window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const NodePtr tv = UiFixture::node(w, {"Electronics", "Television"});
        w->selectNodes({tv});
        auto* table = child<QTableView>(w, "fieldTableView");
        // Column 2 of the field table holds the type code.
        const QModelIndex code = table->model()->index(0, 2);
        QCOMPARE(code.data().toString(), QStringLiteral("STRING"));
        // A click opens the choice of the ten types; choosing one changes the field at once.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(code).center());
        auto* popUp = table->viewport()->findChild<QComboBox*>();
        QVERIFY(popUp);
        QCOMPARE(popUp->count(), 10);
        QCOMPARE(popUp->currentText(), QStringLiteral("STRING"));
        popUp->setCurrentIndex(popUp->findText(QStringLiteral("INT")));
        // The choice is sent as activated, the signal a user's pick would send; setting the index
        // alone is not enough.
        Q_EMIT popUp->activated(popUp->currentIndex());
        QCOMPARE(fieldsOf(*tv).front()->fieldMathCode(), QStringLiteral("INT"));
        QCOMPARE(code.data().toString(), QStringLiteral("INT"));
        // The value of a field turned from text to a number waits for one to be typed.
        QVERIFY(fieldsOf(*tv).front()->fieldNumberValue().isNull());
        // Waits for the pop-up editor to close before undoing, so the undo is not made while the
        // editor is still open.
        QVERIFY(QTest::qWaitFor([&] { return !table->viewport()->findChild<QComboBox*>(); }));
        // The change of type was recorded as one undo step.
        w->undoStack()->undo();
        QCOMPARE(fieldsOf(*tv).front()->fieldMathCode(), QStringLiteral("STRING"));
    }

    // The data rows give, for each method, whether the convention pop-up and the rate controls are
    // enabled, and the sofa's current value.
    void eachMethodRecomputesTheCurrentValueAndSetsTheEnabling_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("convention");
        QTest::addColumn<bool>("rate");
        QTest::addColumn<float>("expected");
        // Sofa: 1200 from 1 July 2021, four years, "Mid Year"; rate 20 %; seen on 15 January 2024.
        QTest::newRow("None") << "None" << false << false << 1200.0f;
        QTest::newRow("Straight Line") << "Straight Line" << true << false << 750.0f;
        QTest::newRow("Declining Balance (100%)") << "Declining Balance (100%)" << true << false << 787.5f;
        QTest::newRow("Declining Balance (150%)") << "Declining Balance (150%)" << true << false << 609.375f;
        QTest::newRow("Declining Balance (200%)") << "Declining Balance (200%)" << true << false << 450.0f;
        QTest::newRow("Sum of Years Digits") << "Sum of Years Digits" << false << false << 360.0f;
        QTest::newRow("Specified % Per Yr") << "Specified % Per Yr" << false << true << 614.4f;
    }
    void eachMethodRecomputesTheCurrentValueAndSetsTheEnabling() {
        QFETCH(QString, method);
        QFETCH(bool, convention);
        QFETCH(bool, rate);
        QFETCH(float, expected);
        MyDocument* w = f->window();
        const NodePtr sofa = UiFixture::node(w, {"Furniture", "Sofa"});
        w->selectNodes({sofa});
        // The method is chosen first, so typing into the rate field meets the enabling that this
        // method sets.
        choose(w, "assetDepreciationMethodButton", method);
        // The rate takes typing only under the method that uses it.
        type(w, "assetDepreciationRateField", QStringLiteral("20"), true);
        QCOMPARE(methodOf(*sofa), method);
        QCOMPARE(floatOf(*sofa, key::assetCurrentValue), expected);
        QCOMPARE(text(w, "assetCurrentValueField"), formatNumber("%.2f", expected));
        QCOMPARE(child<QComboBox>(w, "assetDepreciationConventionButton")->isEnabled(), convention);
        QCOMPARE(child<QLineEdit>(w, "assetDepreciationRateField")->isEnabled(), rate);
        QCOMPARE(child<QCheckBox>(w, "assetDepreciationHalfFirstButton")->isEnabled(), rate);
        // Every row, including None, leaves the document and the window marked as changed.
        QVERIFY(w->document().isDocumentEdited());
        QVERIFY(w->isWindowModified());
    }

    void typingAFieldRecomputesAtOnceAndRedrawsTheCharts() {
        MyDocument* w = f->window();
        // Without the charts built first, the redraw after the change could not be checked.
        w->buildPages(); // the charts (on the Charts tab) are there before the change
        const NodePtr lamp = UiFixture::node(w, {"Lamp"});
        w->selectNodes({lamp});
        // The key is added after the lamp's "60", so the value becomes 600; no field is cleared.
        type(w, "assetInitialValueField", QStringLiteral("0"));
        QCOMPARE(floatOf(*lamp, key::assetCurrentValue), 600.0f);
        QCOMPARE(text(w, "assetCurrentValueField"), QStringLiteral("600.00"));
        // The total of current values is the lamp's new 600 plus those of the sofa, the table and
        // the television.
        QCOMPARE(w->document().totals().all().totalCurrentLeafNodesValue(), 600.0f + 1200 + 400 + 900);
        auto* disposed = child<QCheckBox>(w, "assetDisposedButton");
        // After the disposed box is ticked, the pie has two wedges, the second a quarter of the
        // whole.
        disposed->click();
        auto* pie = child<ZVPieChartView>(w, "pieChartA");
        QCOMPARE(pie->wedges().size(), std::size_t(2));
        QCOMPARE(pie->wedges()[1].percentage(), 0.25f);
        // Text that is no date keeps the date the asset holds.
        type(w, "assetCommencementDateField", QStringLiteral("not a date"), true);
        // keyClicks sends no Return and the focus stays where it is, so editingFinished, the
        // signal the date field acts on, is sent by hand.
        Q_EMIT child<QLineEdit>(w, "assetCommencementDateField")->editingFinished();
        QCOMPARE(dateOf(*lamp, key::assetCommencementDate)->year(), 2021);
        // Read as day, month, year, this gives 3 February 2020.
        type(w, "assetCommencementDateField", QStringLiteral("3 Feb 2020"), true);
        Q_EMIT child<QLineEdit>(w, "assetCommencementDateField")->editingFinished();
        QCOMPARE(dateOf(*lamp, key::assetCommencementDate)->toString(QStringLiteral("%Y-%m-%d")),
                 QStringLiteral("2020-02-03"));
    }

    void globalFieldToolsShowEveryAlert() {
        MyDocument* w = f->window();
        auto& alerts = f->fakes.alerts;
        const QString invalid = QStringLiteral("Invalid Field Name");
        // The three ways a new name is refused: blank, 31 characters (one over the limit of 30),
        // and a name already in use.
        const struct {
            QString name;
            QString message;
        } refused[] = {
            {QString(),
             QStringLiteral("The field name cannot be blank. Please choose a new, and unique name.")},
            {QString(31, QLatin1Char('n')),
             QStringLiteral("The field name cannot be longer than 30 characters. Please shorten the name.")},
            {QStringLiteral("Serial"),
             QStringLiteral("The field name is already in use. Please choose a new, and unique name.")},
        };
        for (const auto& r : refused) {
            child<QLineEdit>(w, "addFieldNameField")->setText(r.name);
            child<QPushButton>(w, "addFieldButton")->click();
            QCOMPARE(alerts.shown.back().title, invalid);
            QCOMPARE(alerts.shown.back().message, r.message);
        }
        // Refusals record nothing for undo.
        QCOMPARE(w->undoStack()->count(), 0);

        // Exactly 30 characters is accepted.
        child<QLineEdit>(w, "addFieldNameField")->setText(QString(30, QLatin1Char('n')));
        child<QComboBox>(w, "addMathCodeButton")->setCurrentText(QStringLiteral("CURRENCY"));
        child<QPushButton>(w, "addFieldButton")->click();
        const NodePtr sofa = UiFixture::node(w, {"Furniture", "Sofa"});
        // The sofa had no fields before, so the new field is its only one.
        QCOMPARE(fieldNames(sofa), QStringList{QString(30, QLatin1Char('n'))});
        QCOMPARE(fieldsOf(*sofa)[0]->fieldMathCode(), QStringLiteral("CURRENCY"));
        // The name field is emptied after a successful add.
        QVERIFY(child<QLineEdit>(w, "addFieldNameField")->text().isEmpty());

        // Edit: the new name is checked, then the question counts the fields.
        auto* editNames = child<QComboBox>(w, "editFieldNameButton");
        // Renaming Serial to Warranty is refused because the television already has a Warranty
        // field.
        editNames->setCurrentText(QStringLiteral("Serial"));
        child<QLineEdit>(w, "editFieldNameField")->setText(QStringLiteral("Warranty"));
        child<QPushButton>(w, "editFieldButton")->click();
        QCOMPARE(alerts.shown.back().message,
                 QStringLiteral("The field name is already in use. Please choose a new, and unique name."));
        child<QLineEdit>(w, "editFieldNameField")->setText(QStringLiteral("Serial No"));
        alerts.answers = {1};
        child<QPushButton>(w, "editFieldButton")->click();
        QCOMPARE(alerts.shown.back().title, QStringLiteral("Edit All Named Fields"));
        // "1 fields": only the television has a Serial field.
        QCOMPARE(
            alerts.shown.back().message,
            QStringLiteral("You are about to modify 1 fields, this action cannot be undone. If you wish to "
                           "proceed, click Edit. Otherwise you may cancel."));
        const NodePtr tv = UiFixture::node(w, {"Electronics", "Television"});
        QCOMPARE(fieldNames(tv).first(), QStringLiteral("Serial"));
        // Without "change the type and value" the fields keep their values.
        child<QPushButton>(w, "editFieldButton")->click();
        QCOMPARE(fieldNames(tv).first(), QStringLiteral("Serial No"));
        QCOMPARE(fieldsOf(*tv)[0]->value().toString(), std::string("TV-42"));
        // With it, every field of the name gets the new code and value.
        editNames->setCurrentText(QStringLiteral("Warranty"));
        // With "change the type and value" ticked and INT chosen, only the integer value field
        // takes input, and its text is copied into editFieldValueField.
        child<QCheckBox>(w, "editCodeAndValueButton")->setChecked(true);
        child<QComboBox>(w, "editMathCodeButton")->setCurrentText(QStringLiteral("INT"));
        QVERIFY(child<QLineEdit>(w, "editIntField")->isEnabled());
        QVERIFY(!child<QLineEdit>(w, "editStringField")->isEnabled());
        child<QLineEdit>(w, "editIntField")->setText(QStringLiteral("36"));
        QCOMPARE(text(w, "editFieldValueField"), QStringLiteral("36"));
        child<QPushButton>(w, "editFieldButton")->click();
        // Warranty is the television's second field.
        QCOMPARE(fieldsOf(*tv)[1]->fieldMathCode(), QStringLiteral("INT"));
        QCOMPARE(fieldsOf(*tv)[1]->value().toInteger(), 36);

        // Delete: asked, then every field of the name goes.
        child<QComboBox>(w, "deleteFieldNameButton")->setCurrentText(QStringLiteral("Warranty"));
        // Button 1 is Cancel, the second of Delete and Cancel, so the field survives the first
        // click.
        alerts.answers = {1};
        child<QPushButton>(w, "deleteFieldButton")->click();
        QCOMPARE(alerts.shown.back().title, QStringLiteral("Delete All Named Fields"));
        QCOMPARE(alerts.shown.back().buttons, (QStringList{"Delete", "Cancel"}));
        QVERIFY(fieldNames(tv).contains(QStringLiteral("Warranty")));
        child<QPushButton>(w, "deleteFieldButton")->click();
        QVERIFY(!fieldNames(tv).contains(QStringLiteral("Warranty")));

        // No assets at all.
        MyDocument* empty = ApplicationController::instance()->newDocument();
        empty->addGroup();
        child<QLineEdit>(empty, "addFieldNameField")->setText(QStringLiteral("Serial"));
        child<QPushButton>(empty, "addFieldButton")->click();
        QCOMPARE(alerts.shown.back().title, QStringLiteral("No Assets"));
        QCOMPARE(alerts.shown.back().message,
                 QStringLiteral("Please add an asset before attempting to assign fields."));
    }

    void treeCommandsPlaceTheNewRowAndUndo() {
        MyDocument* w = f->window();
        const NodePtr root = w->document().rootNode();
        // With nothing selected, the new asset goes first at the top level.
        w->selectNodes({});
        w->addAsset();
        QCOMPARE(textOf(*root->firstChild(), key::itemName), QStringLiteral("New Asset"));
        // A new asset gets every field in use, empty.
        QCOMPARE(fieldNames(root->firstChild()), (QStringList{"Serial", "Warranty"}));
        QCOMPARE(names(w->selectedNodes()), QStringList{"New Asset"});
        w->selectNodes({UiFixture::node(w, {"Furniture", "Sofa"})});
        // The copy sits beside the original with a new ID.
        w->duplicateAsset();
        const NodePtr furniture = UiFixture::node(w, {"Furniture"});
        QCOMPARE(names(furniture->children()), (QStringList{"Sofa", "Sofa", "Table"}));
        QVERIFY(furniture->childAtIndex(0)->nodeID() != furniture->childAtIndex(1)->nodeID());
        w->selectNodes({furniture});
        // With a group selected, the new group goes first inside it.
        w->addGroup();
        QCOMPARE(names(furniture->children()).first(), QStringLiteral("New Group"));
        w->selectNodes({UiFixture::node(w, {"Electronics"})});
        w->deleteSelection();
        QVERIFY(!UiFixture::node(w, {"Electronics"}));
        // 5 leaves: the four of the sample, plus the new asset and the sofa copy, less the
        // television.
        QCOMPARE(w->document().totals().all().totalLeafNodes(), 5u);

        QUndoStack* undo = w->undoStack();
        // Four commands, four undo steps.
        QCOMPARE(undo->count(), 4);
        // Undoing the delete brings Electronics back in its place and selects it again.
        undo->undo();
        QCOMPARE(names(root->children()), (QStringList{"New Asset", "Furniture", "Electronics", "Lamp"}));
        QCOMPARE(names(w->selectedNodes()), QStringList{"Electronics"});
        QCOMPARE(w->document().totals().all().totalLeafNodes(), 6u);
        undo->undo();
        undo->undo();
        undo->undo();
        QCOMPARE(names(root->children()), (QStringList{"Furniture", "Electronics", "Lamp"}));
        QCOMPARE(names(furniture->children()), (QStringList{"Sofa", "Table"}));
        // With every step undone, the stack is back at its clean point and the document counts as
        // unchanged.
        QVERIFY(undo->isClean());
        QVERIFY(!w->document().isDocumentEdited());
        for (int i = 0; i < 4; ++i)
            undo->redo();
        QVERIFY(!UiFixture::node(w, {"Electronics"}));
        QCOMPARE(names(furniture->children()), (QStringList{"New Group", "Sofa", "Sofa", "Table"}));
        // The redone group is attached to the same Furniture node.
        QVERIFY(furniture->childAtIndex(1)->nodeParent() == furniture);
    }

    void undoAndRedoOfAnEditADropAndAGlobalFieldChange() {
        MyDocument* w = f->window();
        QUndoStack* undo = w->undoStack();
        const NodePtr tv = UiFixture::node(w, {"Electronics", "Television"});
        w->selectNodes({tv});
        // Keys typed one after another are one step.
        type(w, "assetInitialValueField", QStringLiteral("05"));
        // "05" is added after the "900" already in the field, giving 90005.
        QCOMPARE(floatOf(*tv, key::assetInitialValue), 90005.0f);
        QCOMPARE(undo->count(), 1);
        QVERIFY(w->isWindowModified());
        undo->undo();
        QCOMPARE(floatOf(*tv, key::assetInitialValue), 900.0f);
        QCOMPARE(text(w, "assetInitialValueField"), QStringLiteral("900"));
        // Undoing back to the clean state clears the window's modified mark.
        QVERIFY(!w->isWindowModified());
        undo->redo();
        QCOMPARE(text(w, "assetInitialValueField"), QStringLiteral("90005"));
        // The total of initial values: sofa 1200, table 400, television 90005 and lamp 60.
        QCOMPARE(w->document().totals().all().totalLeafNodesInitialValue(false), 1200.0f + 400 + 90005 + 60);

        // A drop of the lamp on the Furniture group.
        auto* model = w->outlineModel();
        auto* outline = child<QTreeView>(w, "outlineView");
        const NodePtr lamp = UiFixture::node(w, {"Lamp"});
        w->selectNodes({lamp});
        std::unique_ptr<QMimeData> mime(model->mimeData(outline->selectionModel()->selectedRows()));
        // Row 0 at the top level is Furniture. A row and column of -1 mean a drop onto the item
        // itself, not between rows.
        const QModelIndex furniture = model->index(0, 0);
        QVERIFY(model->canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, furniture));
        QVERIFY(model->dropMimeData(mime.get(), Qt::MoveAction, -1, -1, furniture));
        QCOMPARE(names(UiFixture::node(w, {"Furniture"})->children()),
                 (QStringList{"Lamp", "Sofa", "Table"}));
        // The group's totals follow the drop.
        QCOMPARE(w->document().totals().of(*UiFixture::node(w, {"Furniture"})).totalLeafNodes(), 3u);
        undo->undo();
        QCOMPARE(names(w->document().rootNode()->children()),
                 (QStringList{"Furniture", "Electronics", "Lamp"}));
        // The undo puts the lamp back at the top level, last, where it was.
        QCOMPARE(lamp->nodeParent(), w->document().rootNode());
        QCOMPARE(w->document().totals().of(*UiFixture::node(w, {"Furniture"})).totalLeafNodes(), 2u);
        undo->redo();
        QCOMPARE(lamp->nodeParent(), UiFixture::node(w, {"Furniture"}));

        // A field added to every asset, taken back and given again.
        w->selectNodes({tv});
        child<QLineEdit>(w, "addFieldNameField")->setText(QStringLiteral("Room"));
        child<QPushButton>(w, "addFieldButton")->click();
        // The field goes to all four assets in one step.
        QCOMPARE(w->document().totals().all().totalLeafNodesWithFieldName(QStringLiteral("Room")), 4u);
        undo->undo();
        QCOMPARE(w->document().totals().all().totalLeafNodesWithFieldName(QStringLiteral("Room")), 0u);
        QCOMPARE(fieldNames(tv), (QStringList{"Serial", "Warranty"}));
        // The field table follows the undo.
        QCOMPARE(child<QTableView>(w, "fieldTableView")->model()->rowCount(), 2);
        undo->redo();
        QCOMPARE(fieldNames(tv), (QStringList{"Serial", "Warranty", "Room"}));
        // After the redo, the delete pop-up lists three field names again.
        QCOMPARE(child<QComboBox>(w, "deleteFieldNameButton")->count(), 3);

        // Saving makes the present state the clean one.
        QTemporaryDir dir;
        // Saving moves the clean point to the present step.
        QVERIFY(w->saveToPath(dir.filePath(QStringLiteral("home.tallymere"))));
        QVERIFY(undo->isClean());
        QVERIFY(!w->isWindowModified());
        // Undoing past the saved step marks the window changed; redoing back to it clears the
        // mark.
        undo->undo();
        QVERIFY(w->isWindowModified());
        undo->redo();
        QVERIFY(!w->isWindowModified());
    }

    void dragAnAssetFromOneWindowToAnother() {
        MyDocument* a = f->window();
        MyDocument* b = ApplicationController::instance()->newDocument();
        const NodePtr tv = UiFixture::node(a, {"Electronics", "Television"});
        const std::string id = tv->nodeID();
        a->selectNodes({tv});
        auto* outline = child<QTreeView>(a, "outlineView");
        std::unique_ptr<QMimeData> mime(
            a->outlineModel()->mimeData(outline->selectionModel()->selectedRows()));
        // An invalid index means a drop at the top level of the other document.
        QVERIFY(b->outlineModel()->canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, QModelIndex()));
        QVERIFY(b->outlineModel()->dropMimeData(mime.get(), Qt::MoveAction, -1, -1, QModelIndex()));

        const NodePtr moved = UiFixture::node(b, {"Television"});
        QVERIFY(moved);
        // The asset keeps its ID and its fields when it moves to the other document.
        QCOMPARE(moved->nodeID(), id);
        QCOMPARE(fieldNames(moved), (QStringList{"Serial", "Warranty"}));
        QVERIFY(UiFixture::node(a, {"Electronics"})->children().empty());
        QCOMPARE(a->document().totals().all().totalLeafNodes(), 3u);
        QCOMPARE(b->document().totals().all().totalLeafNodes(), 1u);
        QVERIFY(a->document().isDocumentEdited());
        QVERIFY(b->document().isDocumentEdited());
        // Each window undoes its own half.
        QCOMPARE(a->undoStack()->undoText(), QStringLiteral("Move to Another Document"));
        b->undoStack()->undo();
        QVERIFY(b->document().rootNode()->children().empty());
        a->undoStack()->undo();
        // The undo puts back the same node object, not a copy.
        QCOMPARE(UiFixture::node(a, {"Electronics", "Television"}), tv);
        QCOMPARE(a->document().totals().all().totalLeafNodes(), 4u);
        // Rows never go into one of their own descendants.
        a->selectNodes({UiFixture::node(a, {"Electronics"})});
        mime.reset(a->outlineModel()->mimeData(outline->selectionModel()->selectedRows()));
        // Row 0 under row 1 is the television, a child of the Electronics group being dragged.
        const QModelIndex tvRow = a->outlineModel()->index(0, 0, a->outlineModel()->index(1, 0));
        QVERIFY(!a->outlineModel()->canDropMimeData(mime.get(), Qt::MoveAction, -1, -1, tvRow));
    }

    void aReportPrintsToAPdfAndSavesAsOne() {
        MyDocument* w = f->window();
        w->selectNodes({UiFixture::node(w, {"Electronics", "Television"})});
        w->buildPages(); // the choice is on the Report tab
        auto* choice = child<QComboBox>(w, "reportChoiceButton");
        choice->setCurrentText(QStringLiteral("Selected Asset"));
        QCOMPARE(choice->currentText(), QStringLiteral("Selected Asset"));
        w->generateSelectedReport();
        QVERIFY(w->findChild<QTextEdit*>("reportTextView")
                    ->toPlainText()
                    .contains(QStringLiteral("Core Fields")));
        QTemporaryDir dir;
        // A printer passed in skips the print dialog, so the report goes straight to this PDF
        // file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        QVERIFY(w->printReport(&printer));
        QFile printed(dir.filePath(QStringLiteral("printed.pdf")));
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // A PDF header, and a size over 1000 bytes as a sign that more than an empty file was
        // written.
        QVERIFY(printed.read(5) == "%PDF-");
        QVERIFY(printed.size() > 1000);

        // The answer has no suffix; saveReport adds ".pdf", so the file checked is saved.pdf.
        f->fakes.panels.answers = {dir.filePath(QStringLiteral("saved"))};
        QVERIFY(w->saveReport());
        QCOMPARE(f->fakes.panels.shown.back().fileTypes, QStringList{"pdf"});
        QFile saved(dir.filePath(QStringLiteral("saved.pdf")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.read(5) == "%PDF-");

        // Selecting two rows takes the choice back to the summary.
        w->selectNodes({UiFixture::node(w, {"Lamp"}), UiFixture::node(w, {"Furniture"})});
        QCOMPARE(choice->currentText(), QStringLiteral("Summary of Assets"));
    }

    void exportsGoThroughSavePanels() {
        MyDocument* w = f->window();
        QTemporaryDir dir;
        // A path ending in .txt is written as it is.
        const QString csv = dir.filePath(QStringLiteral("assets.txt"));
        f->fakes.panels.answers = {csv};
        w->exportToCSVTSVFile(QStringLiteral("CSV (Unix)"));
        QCOMPARE(f->fakes.panels.shown.back().title, QStringLiteral("Export Assets to Text File"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 5); // four assets, then the end of the last line
        // The first line is the sofa's, with its initial value of 1200.
        QVERIFY(lines.first().contains(",Sofa,1200,"));

        // A cancelled panel writes nothing; a file that cannot be written is said so.
        w->exportToGenericSQLFile();
        QCOMPARE(f->fakes.panels.shown.back().title, QStringLiteral("Export SQL"));
        const std::size_t alertsBefore = f->fakes.alerts.shown.size();
        // A path inside folders that do not exist cannot be written, which leads to exactly one
        // alert.
        f->fakes.panels.answers = {dir.filePath(QStringLiteral("missing/folder/assets.sql"))};
        w->exportToGenericSQLFile();
        QCOMPARE(f->fakes.alerts.shown.size(), alertsBefore + 1);
        QCOMPARE(f->fakes.alerts.shown.back().title, QStringLiteral("The SQL script could not be written."));

        // The HTML export takes a folder and writes a "Tallymere Export" folder into it, with an
        // images folder and four pages, one per asset of the sample.
        f->fakes.panels.answers = {dir.path()};
        w->exportToHTMLFiles();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Tallymere Export/images"))));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("Tallymere Export"))).entryList({"*.html"}).size(), 4);
    }

    void aPictureFileDroppedOnAWell() {
        MyDocument* w = f->window();
        const NodePtr lamp = UiFixture::node(w, {"Lamp"});
        w->selectNodes({lamp});
        QTemporaryDir dir;
        QImage red(8, 6, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString png = dir.filePath(QStringLiteral("lamp.png"));
        QVERIFY(red.save(png));
        // Named .png but not an image, so the refusal shows that the file's content is read, not
        // just its name.
        QFile notPicture(dir.filePath(QStringLiteral("notes.png")));
        QVERIFY(notPicture.open(QIODevice::WriteOnly));
        notPicture.write("not a picture");
        notPicture.close();

        auto* well = child<EditPhotoView>(w, "imageViewTwo");
        // As in a real drag, the drop is sent only when the enter event was accepted.
        auto drop = [&](const QString& path) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(well, &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(well, &dropped);
            return dropped.isAccepted();
        };
        const Value before = lamp->objectForKey(key::assetImageTwo);
        // The file that is no picture is refused with an alert, and the well keeps the value it
        // had.
        QVERIFY(!drop(notPicture.fileName()));
        QCOMPARE(f->fakes.alerts.shown.back().title, QStringLiteral("File Reading Error"));
        QCOMPARE(f->fakes.alerts.shown.back().message,
                 QStringLiteral("Sorry, but I failed to open the file at \"%1\"").arg(notPicture.fileName()));
        QVERIFY(lamp->objectForKey(key::assetImageTwo) == before);

        QVERIFY(drop(png));
        QFile bytes(png);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        const QByteArray expected = bytes.readAll();
        // The stored bytes are the file's own bytes, not re-encoded.
        const platform::Bytes& stored = imageBytes(lamp->objectForKey(key::assetImageTwo));
        QCOMPARE(
            QByteArray(reinterpret_cast<const char*>(stored.data()), static_cast<qsizetype>(stored.size())),
            expected);
        QCOMPARE(imageOf(lamp->objectForKey(key::assetImageTwo)).size(), QSize(8, 6));
        // The drop on the second well leaves the first well's picture in place.
        QVERIFY(holdsImage(lamp->objectForKey(key::assetImage)));
        // The change was recorded as one undo step named "Change Picture".
        QCOMPARE(w->undoStack()->undoText(), QStringLiteral("Change Picture"));
        w->undoStack()->undo();
        QVERIFY(lamp->objectForKey(key::assetImageTwo) == before);

        // The Add button's panel: a file that is no picture leaves the well as it was.
        f->fakes.panels.answers = {notPicture.fileName()};
        child<QToolButton>(w, "photoAddButtonOne")->click();
        QCOMPARE(f->fakes.alerts.shown.back().title, QStringLiteral("File Reading Error"));
        QVERIFY(f->fakes.panels.shown.back().fileTypes.contains(QStringLiteral("jpg")));
    }

    void theDocumentFileOpensOncePerWindowAndAsksBeforeClosing() {
        MyDocument* w = f->window();
        QTemporaryDir dir;
        // The answer has no suffix; saving adds ".tallymere".
        f->fakes.panels.answers = {dir.filePath(QStringLiteral("home"))};
        QVERIFY(w->save());
        const QString path = dir.filePath(QStringLiteral("home.tallymere"));
        QCOMPARE(w->filePath(), path);
        QVERIFY(w->windowTitle().startsWith(QStringLiteral("home.tallymere")));

        auto* controller = ApplicationController::instance();
        // Opening the path of an open document returns its existing window.
        QCOMPARE(controller->openDocument(path), w);
        // Marked clean so closing does not ask to save.
        w->undoStack()->setClean();
        w->document().markSaved();
        w->close();
        // Runs the deletion queued by the close, so the old window is gone before the path is
        // opened again below.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The saved document is the recent one, and "Open last" opens it at start.
        QCOMPARE(controller->recentDocuments(), QStringList{path});
        // With "Open last", no untitled document is made at start.
        f->store->setString(QStringLiteral("OpenDocumentOnLaunchOption"), QStringLiteral("Open last"));
        QVERIFY(!controller->applicationShouldOpenUntitledFile());
        MyDocument* again = controller->openDocument(path);
        QVERIFY(again);
        // Reopening gives a single document, read back with the sample's three top-level rows.
        QCOMPARE(controller->documents().size(), 1);
        QCOMPARE(names(again->document().rootNode()->children()),
                 (QStringList{"Furniture", "Electronics", "Lamp"}));

        // Closing a changed document asks; Cancel keeps the window, closing without saving does not.
        again->selectNodes({UiFixture::node(again, {"Lamp"})});
        again->deleteSelection();
        // Button 1 is Cancel, so close returns false and the window stays.
        f->fakes.alerts.answers = {1};
        QVERIFY(!again->close());
        QCOMPARE(f->fakes.alerts.shown.back().buttons,
                 (QStringList{"Save", "Cancel", "Close without Saving"}));
        // Reverting reloads the file, bringing the lamp back and clearing the changed mark.
        again->revertDocumentToSaved();
        QVERIFY(UiFixture::node(again, {"Lamp"}));
        QVERIFY(!again->isWindowModified());

        // A version-1 document is converted, and the window says so.
        const QString old = dir.filePath(QStringLiteral("old.tallymere"));
        // A version-1 archive with empty Assets and Groups arrays; opening it converts it, shows
        // an alert and puts a visible note in the status bar.
        const platform::Bytes v1 = platform::KeyedArchiver::archivedData(
            {{"Assets", Value(Value::Array{})}, {"Groups", Value(Value::Array{})}});
        QFile oldFile(old);
        QVERIFY(oldFile.open(QIODevice::WriteOnly));
        oldFile.write(reinterpret_cast<const char*>(v1.data()), static_cast<qint64>(v1.size()));
        oldFile.close();
        MyDocument* converted = controller->openDocument(old);
        QVERIFY(converted);
        QCOMPARE(f->fakes.alerts.shown.back().title, QStringLiteral("Version 1 File Detected"));
        bool noted = false;
        for (QLabel* l : converted->statusBar()->findChildren<QLabel*>())
            noted = noted || (l->isVisibleTo(converted) && l->text().contains(QStringLiteral("version 1")));
        QVERIFY(noted);

        // A file that is no inventory is refused with its reason.
        const QString junk = dir.filePath(QStringLiteral("junk.tallymere"));
        QFile junkFile(junk);
        QVERIFY(junkFile.open(QIODevice::WriteOnly));
        junkFile.write("hello");
        junkFile.close();
        // A file that is not an archive is refused, and the alert title names the file.
        QVERIFY(!controller->openDocument(junk));
        QVERIFY(f->fakes.alerts.shown.back().title.contains(QStringLiteral("junk.tallymere")));
    }

    void theFilterShowsMatchingRowsWithTheirGroups() {
        MyDocument* w = f->window();
        auto* model = w->outlineModel();
        // "tele" matches "Television" despite the different case, and only its group, Electronics,
        // with that one child is shown.
        w->setFilterText(QStringLiteral("tele"));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Electronics"));
        QCOMPARE(model->rowCount(model->index(0, 0)), 1);
        const NodePtr lamp = UiFixture::node(w, {"Lamp"});
        // An asset's identifier matches as well as its name.
        w->setFilterText(QString::fromStdString(lamp->nodeID()));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Lamp"));
        // An empty filter shows the three top-level rows again.
        w->setFilterText(QString());
        QCOMPARE(model->rowCount(), 3);
    }
};

QTEST_MAIN(TallymereWindowTest)
#include "tst_tallymere.moc"
