// Shared set-up of the loan document tests: scripted services (the clock stands at
// 2024-01-15 12:00 local time), preferences in memory, and a fresh document.
#pragma once

#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "platform/cformat.h"
#include "platform/fakes/fakes.h"

#include <gtest/gtest.h>
#include <memory>

namespace quillo::test {

class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() : store(platform::PreferencesStore::inMemory()), prefs(*store) {
        doc = std::make_unique<LoanDocument>(prefs);
    }

    // The terms as typed into the loan window; nullopt leaves a field empty.
    static void typeTerms(LoanDocument& d, std::optional<double> principal, std::optional<double> period,
                          std::optional<double> ppy, std::optional<double> payment,
                          std::optional<double> rate, std::optional<double> tpyic) {
        d.editForm().principalField = NumberField(principal);
        d.editForm().periodField = NumberField(period);
        d.editForm().paymentsPerYearField = NumberField(ppy);
        d.editForm().paymentField = NumberField(payment);
        d.editForm().interestRateField = NumberField(rate);
        d.editForm().tpyicField = NumberField(tpyic);
    }
    void typeTerms(std::optional<double> principal, std::optional<double> period, std::optional<double> ppy,
                   std::optional<double> payment, std::optional<double> rate, std::optional<double> tpyic) {
        typeTerms(*doc, principal, period, ppy, payment, rate, tpyic);
    }

    static platform::CalendarDate day(int y, int m, int d) {
        return platform::CalendarDate::fromLocal(y, m, d);
    }

    // 100000 at 6 % over 25 years, monthly, starting on 1 February 2024.
    void solveStandardLoan() {
        typeTerms(100000, 25, 12, std::nullopt, 6, 12);
        doc->editForm().startDateField = day(2024, 2, 1);
        ASSERT_FALSE(doc->calculate().has_value());
    }

    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> store;
    Preferences prefs; // the values in force, read from store
    std::unique_ptr<LoanDocument> doc;
};

} // namespace quillo::test
