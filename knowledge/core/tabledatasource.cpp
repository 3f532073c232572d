/*
 * Rows exist only at the top level: one per collection item, none under a valid parent.
 */
#include "knowledge/core/tabledatasource.h"

namespace lorestash {

int TableDataSource::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(getCollectionSize());
}

} // namespace lorestash
