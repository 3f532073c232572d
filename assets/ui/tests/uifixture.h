// What the window tests share: scripted services (the clock stands at 2024-01-15 12:00), the
// preferences in memory, and windows holding a small inventory: a group "Furniture" with a sofa
// and a table, a group "Electronics" with a television, and a lamp at the top.
#pragma once

#include "assets/core/pictures.h"
#include "assets/core/tests/builders.h"
#include "assets/core/treewalks.h"
#include "assets/ui/applicationcontroller.h"
#include "assets/ui/mydocument.h"
#include "assets/ui/outlinefilter.h"
#include "platform/fakes/fakes.h"
#include "platform/preferences.h"

#include <QApplication>
#include <QUndoStack>
#include <QtTest>
#include <memory>

namespace tallymere::test {

struct UiFixture {
    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();

    UiFixture() { ApplicationController::instance()->setStore(store.get()); }
    ~UiFixture() {
        for (MyDocument* w : ApplicationController::instance()->documents()) {
            w->undoStack()->setClean();
            w->document().markSaved();
            w->close();
        }
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ApplicationController::instance()->setStore(nullptr);
    }
    UiFixture(const UiFixture&) = delete;
    UiFixture& operator=(const UiFixture&) = delete;

    static platform::CalendarDate day(int y, int m, int d) {
        return platform::CalendarDate::fromLocal(y, m, d);
    }
    platform::CalendarDate now() const { return platform::CalendarDate(fakes.clock.time); }

    NodePtr asset(const char* name, float initial, const char* method = "None") const {
        auto a = createBlankAssetNode(imageValue(builtinImage(QStringLiteral("Clear100"))), now());
        a->setObject(Value(name), key::itemName);
        a->setObject(floatValue(initial), key::assetInitialValue);
        a->setObject(floatValue(initial), key::assetCurrentValue);
        a->setObject(Value(method), key::assetDepreciationMethod);
        a->setObject(Value("Mid Year"), key::assetDepreciationConvention);
        a->setObject(dateValue(day(2021, 7, 1)), key::assetCommencementDate);
        return a;
    }

    // A new window holding the sample inventory, unchanged.
    MyDocument* window() {
        MyDocument* w = ApplicationController::instance()->newDocument();
        auto sofa = asset("Sofa", 1200, "Straight Line");
        auto table = asset("Table", 400);
        auto tv = asset("Television", 900, "Declining Balance (200%)");
        addField(tv, "Serial", Value("TV-42"), "STRING");
        addField(tv, "Warranty", Value(true), "BOOL");
        auto root = w->document().rootNode();
        root->insertChildren(
            {group("Furniture", {sofa, table}), group("Electronics", {tv}), asset("Lamp", 60)}, 0);
        w->document().olds().reload();
        w->document().markSaved();
        w->undoStack()->setClean();
        return w;
    }

    // The node of the sample inventory at that path of names.
    static NodePtr node(MyDocument* w, const QStringList& path) {
        NodePtr n = w->document().rootNode();
        for (const QString& name : path) {
            NodePtr next;
            for (const NodePtr& c : n->children())
                if (textOf(*c, key::itemName) == name)
                    next = c;
            if (!next)
                return nullptr;
            n = next;
        }
        return n;
    }
};

} // namespace tallymere::test
