// LoanForm: the values the loan window shows. The document reads and writes the window only
// through this form, with the window's own single-precision steps, so the widget layer does
// nothing but copy values between the form and its widgets. Member names are the outlets'.
#pragma once

#include "loan/document/numbers.h"
#include "platform/calendardate.h"
#include "platform/plist/keyedarchive.h"

#include <QString>
#include <optional>

namespace quillo {

struct LoanForm {
    // Loan terms.
    NumberField principalField;
    NumberField periodField; // years
    NumberField paymentsPerYearField;
    NumberField paymentField;
    NumberField extraPaymentField;
    NumberField interestRateField; // percent
    NumberField tpyicField;
    std::optional<platform::CalendarDate> startDateField;
    QString ppyPM = QStringLiteral("Custom");
    QString tpyicPM = QStringLiteral("Custom");
    QString yearsAndMonthsField;

    // Balloon.
    bool isBalloonButton = false;
    NumberField balloonPeriodField; // years
    NumberField balloonPaymentField;
    NumberField futureValueField;
    std::optional<platform::CalendarDate> futureValueDateField; // the balloon date label

    // Purchase and appreciation.
    NumberField buyPriceField;
    NumberField depositField;
    QString depositPM = QStringLiteral("Down");
    NumberField mortgageInsuranceField;
    bool insuranceCalculateButton = false;
    NumberField loanCostsField;
    NumberField appreciationField; // percent
    QString appreciationPM = QStringLiteral("Per Year");

    // Carrying costs.
    NumberField propertyTaxField;
    NumberField propertyInsuranceField;
    NumberField estPITIField;

    // History, loan details and the report logo.
    QString historyField;
    QString ld_LenderField;
    QString ld_AssetField;
    QString ld_AccountField;
    QString ld_NotesField;
    std::optional<platform::Bytes> reportImageWell;
    bool reportShowAccountButton = false;

    // Pre-qualification.
    NumberField pq_combinedIncomeField;
    NumberField pq_loansField;
    NumberField pq_creditCardsField;
    NumberField pq_linesOfCreditField;
    NumberField pq_leasesField;
    NumberField pq_otherDebtsField;
    NumberField pq_propertyTaxesField;
    NumberField pq_heatingCostsField;
    NumberField pq_condoFeesField;
    NumberField pq_landLeaseField;
    NumberField pq_loanRateField;
    NumberField pq_loanTermField;
    NumberField pq_loanTPYICField;
    NumberField pq_loanPPYField;
    NumberField pq_totalMonthlyDebtField;
    NumberField pq_totalMonthlyCostsField;
    NumberField pq_gdsRatioField;
    NumberField pq_tdsRatioField;
    NumberField pq_maxGDSRatioField;
    NumberField pq_maxTDSRatioField;
    NumberField pq_maxGDSRPaymentField;
    NumberField pq_maxTDSRPaymentField;
    NumberField pq_maxMortgageField;

    // Schedule labels.
    QString totalPayments;
    QString extraPayments;

    // Display format of the start date field and the schedule's date column.
    QString fieldDateFormat = QStringLiteral("%d %b %Y");
};

// The menus of the loan window.
struct MenuItem {
    const char* title;
    double value; // 0 for "Custom"
};
inline constexpr MenuItem ppyMenu[] = {{"Monthly", 12}, {"Bi-Weekly", 26}, {"Weekly", 52}, {"Custom", 0}};
inline constexpr MenuItem tpyicMenu[] = {
    {"US Mort", 12}, {"CDN Mort", 2}, {"Daily 365", 365}, {"Daily 360", 360}, {"Custom", 0}};
inline constexpr const char* depositMenu[] = {"Down", "5%",  "10%", "15%", "20%", "25%",
                                              "30%",  "35%", "40%", "45%", "50%", "60%"};
inline constexpr const char* appreciationMenu[] = {"Per Year", "Over Loan"};

} // namespace quillo
