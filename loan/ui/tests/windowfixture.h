// What the window tests start each case with: fakes of the services, preferences in memory and
// the controller over them; and what they take down after it.
#pragma once

#include "loan/ui/controller.h"
#include "platform/fakes/fakes.h"
#include "platform/preferences.h"

#include <memory>

namespace quillo {

struct WindowFixture {
    std::unique_ptr<platform::fakes::ScopedFakes> fakes;
    std::unique_ptr<platform::PreferencesStore> store;
    std::unique_ptr<Controller> controller;

    void startCase() {
        store = platform::PreferencesStore::inMemory();
        controller = std::make_unique<Controller>(*store);
        fakes = std::make_unique<platform::fakes::ScopedFakes>();
    }
    void endCase() {
        controller.reset();
        fakes.reset();
        store.reset();
    }
};

} // namespace quillo
