// LoanForm: the values the loan window shows. The document reads and writes the window only
// through this form, with the window's own single-precision steps, so the widget layer does
// nothing but copy values between the form and its widgets. Member names are the outlets', and
// each number field carries the format the window shows it in.
#pragma once

#include "loan/document/numberfield.h"
#include "loan/document/numbers.h"
#include "platform/calendardate.h"
#include "platform/plist/keyedarchive.h"

#include <QString>
#include <optional>

namespace quillo {

struct LoanForm {
    // Loan terms.
    NumberField principalField{NumberFormat::Money};
    NumberField periodField{NumberFormat::Years}; // years
    NumberField paymentsPerYearField{NumberFormat::Count};
    NumberField paymentField{NumberFormat::Money};
    NumberField extraPaymentField{NumberFormat::Money};
    NumberField interestRateField{NumberFormat::Rate}; // percent
    NumberField tpyicField{NumberFormat::Count};
    std::optional<platform::CalendarDate> startDateField;
    QString ppyPM = QStringLiteral("Custom");
    QString tpyicPM = QStringLiteral("Custom");
    QString yearsAndMonthsField;

    // Balloon.
    bool isBalloonButton = false;
    NumberField balloonPeriodField{NumberFormat::Years}; // years
    NumberField balloonPaymentField{NumberFormat::Money};
    NumberField futureValueField{NumberFormat::Money};
    std::optional<platform::CalendarDate> futureValueDateField; // the balloon date label

    // Purchase and appreciation.
    NumberField buyPriceField{NumberFormat::Money};
    NumberField depositField{NumberFormat::Money};
    QString depositPM = QStringLiteral("Down");
    NumberField mortgageInsuranceField{NumberFormat::Money};
    bool insuranceCalculateButton = false;
    NumberField loanCostsField{NumberFormat::Money};
    NumberField appreciationField{NumberFormat::Rate}; // percent
    QString appreciationPM = QStringLiteral("Per Year");

    // Carrying costs.
    NumberField propertyTaxField{NumberFormat::Money};
    NumberField propertyInsuranceField{NumberFormat::Money};
    NumberField estPITIField{NumberFormat::Money};

    // History, loan details and the report logo.
    QString historyField;
    QString ld_LenderField;
    QString ld_AssetField;
    QString ld_AccountField;
    QString ld_NotesField;
    std::optional<platform::Bytes> reportImageWell;
    bool reportShowAccountButton = false;

    // Pre-qualification.
    NumberField pq_combinedIncomeField{NumberFormat::Money};
    NumberField pq_loansField{NumberFormat::Money};
    NumberField pq_creditCardsField{NumberFormat::Money};
    NumberField pq_linesOfCreditField{NumberFormat::Money};
    NumberField pq_leasesField{NumberFormat::Money};
    NumberField pq_otherDebtsField{NumberFormat::Money};
    NumberField pq_propertyTaxesField{NumberFormat::Money};
    NumberField pq_heatingCostsField{NumberFormat::Money};
    NumberField pq_condoFeesField{NumberFormat::Money};
    NumberField pq_landLeaseField{NumberFormat::Money};
    NumberField pq_loanRateField{NumberFormat::Rate};
    NumberField pq_loanTermField{NumberFormat::Years};
    NumberField pq_loanTPYICField{NumberFormat::Count};
    NumberField pq_loanPPYField{NumberFormat::Count};
    NumberField pq_totalMonthlyDebtField{NumberFormat::Money};
    NumberField pq_totalMonthlyCostsField{NumberFormat::Money};
    NumberField pq_gdsRatioField{NumberFormat::Ratio};
    NumberField pq_tdsRatioField{NumberFormat::Ratio};
    NumberField pq_maxGDSRatioField{NumberFormat::Ratio};
    NumberField pq_maxTDSRatioField{NumberFormat::Ratio};
    NumberField pq_maxGDSRPaymentField{NumberFormat::Money};
    NumberField pq_maxTDSRPaymentField{NumberFormat::Money};
    NumberField pq_maxMortgageField{NumberFormat::Money};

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
