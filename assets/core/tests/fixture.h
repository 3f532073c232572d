// Shared set-up of the inventory tests: scripted services (the clock stands at 2024-01-15 12:00
// local time), preferences in memory, and small builders of assets (groups: builders.h).
#pragma once

#include "assets/core/assetnode.h"
#include "assets/core/pictures.h"
#include "assets/core/preferences.h"
#include "assets/core/tests/builders.h"
#include "platform/fakes/fakes.h"

#include <gtest/gtest.h>
#include <memory>

namespace tallymere::test {

class InventoryTest : public ::testing::Test {
protected:
    // The factory date format of shown dates.
    static inline const QString dateFormat = QStringLiteral("%d %b %Y");

    static platform::CalendarDate day(int y, int m, int d) {
        return platform::CalendarDate::fromLocal(y, m, d);
    }

    // An asset with the standard entries of a new one and the given name and values.
    static NodePtr asset(const char* name, float initial = 0, float current = 0, bool disposed = false) {
        auto a = createBlankAssetNode(imageValue(builtinImage(QStringLiteral("Clear100"))), now());
        a->setObject(Value(name), key::itemName);
        a->setObject(floatValue(initial), key::assetInitialValue);
        a->setObject(floatValue(current), key::assetCurrentValue);
        a->setObject(Value(disposed), key::assetDisposed);
        return a;
    }
    static platform::CalendarDate now() { return platform::CalendarDate(platform::Services::clock().now()); }

    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();
    Preferences prefs{*store};
};

} // namespace tallymere::test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
