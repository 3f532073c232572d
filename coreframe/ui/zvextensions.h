// Small operations the programs use on lists, outlines and tables.
#pragma once

#include <QModelIndex>
#include <QModelIndexList>
#include <QTreeView>
#include <algorithm>
#include <iterator>
#include <memory>

class QAbstractItemView;
class QPrinter;
class QTableView;
class QTreeView;

// True when the very object (by identity, not by equal contents) is in the list.
template <class List, class T>
bool containsObjectIdenticalTo(const List& list, const T* object) {
    return std::any_of(std::begin(list), std::end(list), [object](const auto& entry) {
        if constexpr (requires { entry.get(); })
            return entry.get() == object;
        else
            return &*entry == object;
    });
}
template <class List, class T>
bool containsObjectIdenticalTo(const List& list, const std::shared_ptr<T>& object) {
    return containsObjectIdenticalTo(list, object.get());
}

// Inserts the given objects in their order at index, index + 1, ...
template <class List, class Other>
void insertObjectsFromArray(List& list, const Other& objects, std::size_t index) {
    for (const auto& object : objects)
        list.insert(std::next(list.begin(), static_cast<std::ptrdiff_t>(index++)), object);
}

// The item (first column) of the selected row: the current row when it is selected, else the
// first selected row; invalid when nothing is selected.
QModelIndex selectedItem(const QAbstractItemView* view);
// The items of every selected row, in the order the rows are shown.
QModelIndexList allSelectedItems(const QTreeView* outline);
// Selects the rows of the given items that the outline shows (an item inside a collapsed
// group is skipped); unless extending, the selection is cleared first.
void selectItems(QTreeView* outline, const QModelIndexList& items, bool byExtendingSelection);
// True when the item's row is on show: every group above it expanded and no row hidden.
bool isItemShown(const QTreeView* outline, const QModelIndex& item);

// The shared print settings of quick printing: the content's width scaled to the page width,
// centred neither way, margins of 72 points on every side. They stay for later printing.
QPrinter& sharedPrinter();
void applyQuickAndDirtySettings(QPrinter& printer);
// Prints the whole table scaled to the page width over as many pages as it needs. With
// showPanels the print panel is asked first (a cancel prints nothing) and progress is shown.
// Prints on the shared printer unless one is given. False when nothing was printed.
bool printQuickAndDirty(QTableView* table, QPrinter* printer = nullptr, bool showPanels = true);
