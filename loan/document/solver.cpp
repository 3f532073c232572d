// The Calculate action and the small synchronisations of the loan fields.
#include "finance/zvloansolver.h"
#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "platform/cformat.h"

#include <cmath>

namespace quillo {

namespace {

const char* const kUnsolvable = alerts::unsolvableMessage;

Alert alert(const char* title, const char* message) {
    return Alert{QString::fromUtf8(title), QString::fromUtf8(message)};
}

QString menuTitleFor(const MenuItem* begin, const MenuItem* end, double value) {
    for (const MenuItem* m = begin; m != end; ++m)
        if (m->value != 0 && m->value == value)
            return QString::fromLatin1(m->title);
    return QStringLiteral("Custom");
}

} // namespace

std::optional<Alert> LoanDocument::calculate() {
    // 1. The menus follow the fields, the record follows the window.
    updatePpyPM();
    updateTpyicPM();
    getSolverFields();
    markChanged();

    // 2. The terms, each as the window's single-precision value.
    double P = form.principalField.floatValue();
    const double fvField = form.futureValueField.floatValue();
    double n = form.periodField.floatValue();
    const double ppy = form.paymentsPerYearField.floatValue();
    double pmt = form.paymentField.floatValue();
    double x = form.extraPaymentField.floatValue();
    double r = form.interestRateField.floatValue();
    const double tpyic = form.tpyicField.floatValue();
    double BT = form.balloonPeriodField.floatValue();
    double BP = form.balloonPaymentField.floatValue();

    // 3.
    if (!form.startDateField)
        form.startDateField = fieldToday();

    // 4.
    if (x < 0) {
        form.extraPaymentField.clear();
        x = 0;
    }
    g_epmt = x;

    // 5. The case table, tested from the top.
    const zv::LoanSolution solved = zv::solveLoan(converter_, {P, n, ppy, pmt, r, tpyic});
    if (solved.refusal == zv::LoanRefusal::AllGiven)
        return alert(alerts::oops, "One field must be 0 or blank.");
    if (solved.refusal == zv::LoanRefusal::NoCase)
        return alert(alerts::oops, kUnsolvable);
    // A term without a value, or with one no field can show, is refused rather than shown.
    if (solved.refusal)
        return alert(alerts::unsolvableTitle, kUnsolvable);
    const char* heading = nullptr;
    switch (solved.unknown) {
    case zv::LoanUnknown::Principal:
        P = solved.value;
        form.principalField.setFloat(P);
        heading = "Solving for Principal:\n\n";
        break;
    case zv::LoanUnknown::Period:
        n = solved.value;
        form.periodField.setFloat(n);
        heading = "Solving for Period:\n\n";
        break;
    case zv::LoanUnknown::Payment:
        pmt = solved.value;
        g_pmt = pmt;
        form.paymentField.setFloat(pmt);
        heading = "Solving for Payments:\n\n";
        break;
    case zv::LoanUnknown::Interest:
        r = solved.value;
        form.interestRateField.setFloat(r);
        heading = "Solving for Intrest:\n\n";
        break;
    }

    // 6. Balloon checks.
    if (form.isBalloonButton) {
        const double bt = form.balloonPeriodField.floatValue();
        const double bp = form.balloonPaymentField.floatValue();
        if (bt > 0 && bp > 0)
            return alert(alerts::oops, "One of the balloon fields (period or payment) must be 0 or blank.");
        if (bp <= 0 && bt > n)
            return alert(alerts::oops,
                         "The period for the balloon must not be greater than the amortization period");
        if (bt <= 0 && bp >= P)
            return alert(alerts::oops,
                         "The payment for the balloon must be less than the original principal amount.");
    }

    // 7. Balloon values.
    double FV = fvField;
    if (form.isBalloonButton) {
        if (BT > 0) {
            FV = converter_.calculateFutureValue(tpyic, r, P, ppy, pmt, BT);
            BP = converter_.calculateBalloonAmount(FV, pmt);
            if (!zv::fitsSinglePrecision(FV) || !zv::fitsSinglePrecision(BP))
                return alert(alerts::unsolvableTitle, kUnsolvable);
            form.futureValueField.setFloat(FV);
            form.balloonPaymentField.setFloat(BP);
            balloonPeriodFieldChanged();
        } else if (BP > 0) {
            FV = BP - pmt;
            // A payment that does not cover the interest never brings the balance down to
            // the balloon.
            BT = converter_.calculatePeriodTilFutureValue(tpyic, r, P, ppy, pmt, FV);
            if (!zv::fitsSinglePrecision(FV) || !zv::fitsSinglePrecision(BT))
                return alert(alerts::unsolvableTitle, kUnsolvable);
            form.futureValueField.setFloat(FV);
            form.balloonPeriodField.setFloat(BT);
            balloonPeriodFieldChanged();
        }
    }

    // 8. The working figures.
    const double ear = 100.0 * converter_.effectiveAnnualRate(tpyic, r / 100.0);
    const double irpp = 100.0 * converter_.interestRatePerPayment(ear / 100.0, ppy);
    const double edr = 100.0 * converter_.equivalentDailyRate(ear / 100.0, 365);
    // Terms that each fit their fields can still give figures beyond any number (a principal
    // near the largest single-precision value times its payments); nothing undefined is kept.
    for (double figure : {P, n, ppy, pmt, x, r, tpyic, FV, BT, BP, ear, irpp, edr, pmt * ppy * BT - (P - FV),
                          pmt * ppy * n - P, (pmt + x) * ppy * n - P})
        if (!std::isfinite(figure))
            return alert(alerts::unsolvableTitle, kUnsolvable);
    g_p = P;
    g_fv = FV;
    g_ir = r;
    g_edr = edr;
    g_botip = pmt * ppy * BT - (P - FV);
    g_otip = pmt * ppy * n - P;
    g_tipx = (pmt + x) * ppy * n - P;
    g_tip = g_tipx;
    g_ppy = ppy;
    g_n = n;
    g_tpyic = tpyic;
    g_pmt = pmt;
    g_epmt = x;
    g_ear = ear;
    g_irpp = irpp;
    g_bt = BT;
    g_bp = BP;

    // 9. The history block.
    const std::string cs = platform::currencySymbol();
    const char* sym = cs.c_str();
    std::string block = heading;
    const double buyPrice = form.buyPriceField.floatValue();
    if (buyPrice > 0)
        block += platform::cformat("Buy Price:\t\t %s%.2f\nDeposit:\t\t %s%.2f\n", sym, buyPrice, sym,
                                   static_cast<double>(form.depositField.floatValue()));
    block += platform::cformat(
        "Principal:\t\t %s%.2f\nPeriod:\t\t %.2f years\nPmts per Year:\t %.2f\nPayment:\t\t "
        "%s%.2f\nInterest:\t\t %.5f %%\nTPYIC:\t\t %.1f\nEffective Rate:\t %.5f %%\nRate per "
        "Pmt:\t %.5f %%\nTotal Interest:\t %s%.2f\n",
        sym, P, n, ppy, sym, pmt, r, tpyic, g_ear, g_irpp, sym, g_tip);
    if (form.isBalloonButton)
        block += platform::cformat("Balloon Period:\t %.2f\nBalloon Payment:\t %s%.2f\n", BT, sym, BP);
    block += "\n\n---------------o-----O-----o---------------\n\n";
    form.historyField += QString::fromStdString(block);

    // 10. A fresh schedule.
    amortOK = true;
    doamortization();
    updateYearsAndMonthsField();
    getSolverFields();
    return std::nullopt;
}

void LoanDocument::doamortization() {
    if (amortOK) {
        populateItems();
        form.totalPayments = platform::format("%d Payments", static_cast<int>(items.size()));
        form.extraPayments = platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(),
                                              sumExtraPayments());
        amortDone = true;
    }
    amortOK = false;
}

void LoanDocument::ppyPMChanged() {
    for (const MenuItem& m : ppyMenu)
        if (form.ppyPM == QLatin1String(m.title) && m.value != 0)
            form.paymentsPerYearField.setFloat(m.value);
    markChanged();
}

void LoanDocument::tpyicPMChanged() {
    for (const MenuItem& m : tpyicMenu)
        if (form.tpyicPM == QLatin1String(m.title) && m.value != 0)
            form.tpyicField.setFloat(m.value);
    markChanged();
}

void LoanDocument::updatePpyPM() {
    form.ppyPM = menuTitleFor(std::begin(ppyMenu), std::end(ppyMenu),
                              truncToInt(form.paymentsPerYearField.doubleValue()));
}

void LoanDocument::updateTpyicPM() {
    form.tpyicPM =
        menuTitleFor(std::begin(tpyicMenu), std::end(tpyicMenu), truncToInt(form.tpyicField.doubleValue()));
}

void LoanDocument::textFieldChanged(Sender sender) {
    markChanged();
    if (sender == Sender::TpyicField)
        form.tpyicPM =
            menuTitleFor(std::begin(tpyicMenu), std::end(tpyicMenu), form.tpyicField.doubleValue());
    else if (sender == Sender::PaymentsPerYearField)
        form.ppyPM =
            menuTitleFor(std::begin(ppyMenu), std::end(ppyMenu), form.paymentsPerYearField.doubleValue());
}

void LoanDocument::updateYearsAndMonthsField() {
    const double period = form.periodField.floatValue();
    const int years = truncToInt(period);
    form.yearsAndMonthsField = platform::format("( %dy %.0fm )", years, (period - years) * 12.0);
}

void LoanDocument::balloonPeriodFieldChanged() {
    const double bt = form.balloonPeriodField.floatValue();
    if (!(bt > 0.001) || !form.startDateField) {
        form.futureValueDateField.reset();
        return;
    }
    const double whole = std::trunc(bt);
    // Beyond some thousands of years there is no date to show.
    if (whole > 10000) {
        form.futureValueDateField.reset();
        return;
    }
    form.futureValueDateField =
        form.startDateField->dateByAdding(static_cast<int>(whole), 0, truncToInt((bt - whole) * 365.25));
}

void LoanDocument::clearfields() {
    LoanForm& f = form;
    f.buyPriceField.clear();
    f.depositField.clear();
    f.depositPM = QStringLiteral("Down");
    f.mortgageInsuranceField.clear();
    f.loanCostsField.clear();
    f.insuranceCalculateButton = false;
    f.interestRateField.clear();
    f.paymentField.clear();
    f.extraPaymentField.clear();
    f.paymentsPerYearField.clear();
    f.periodField.clear();
    f.principalField.clear();
    f.futureValueField.clear();
    f.futureValueDateField.reset();
    f.tpyicField.clear();
    f.appreciationField.clear();
    f.appreciationPM = QStringLiteral("Per Year");
    f.startDateField.reset();
    f.yearsAndMonthsField.clear();
    f.ppyPM = QStringLiteral("Custom");
    f.tpyicPM = QStringLiteral("Custom");
    f.balloonPeriodField.clear();
    f.balloonPaymentField.clear();
    f.isBalloonButton = false;
    f.propertyTaxField.clear();
    f.propertyInsuranceField.clear();
    f.estPITIField.clear();
    markChanged();
    getSolverFields();
}

void LoanDocument::clearHistory() {
    form.historyField.clear();
    markChanged();
}

void LoanDocument::setBasicSolverFields(double principal, double period, double ppy, double payment,
                                        double interest, double tpyic) {
    form.principalField.setFloat(principal);
    form.periodField.setFloat(period);
    form.paymentsPerYearField.setFloat(ppy);
    form.paymentField.setFloat(payment);
    form.interestRateField.setFloat(interest);
    form.tpyicField.setFloat(tpyic);
    periodFieldChanged();
    ppyPMChanged();
    tpyicPMChanged();
}

void LoanDocument::setdefaults() {
    markChanged();
    form.buyPriceField.clear();
    form.depositField.clear();
    form.depositPM = QStringLiteral("Down");
    form.mortgageInsuranceField.clear();
    form.interestRateField.setFloat(Preferences::floatForKey(QStringLiteral("InterestRate")));
    form.paymentField.setFloat(Preferences::floatForKey(QStringLiteral("Payment")));
    form.paymentsPerYearField.setFloat(Preferences::floatForKey(QStringLiteral("PaymentsPerYear")));
    form.periodField.setFloat(Preferences::floatForKey(QStringLiteral("Period")));
    form.principalField.setFloat(Preferences::floatForKey(QStringLiteral("Principal")));
    form.tpyicField.setFloat(Preferences::floatForKey(QStringLiteral("TPYIC")));
    form.appreciationField.setFloat(Preferences::floatForKey(QStringLiteral("Appreciation")));
    for (const char* t : appreciationMenu)
        if (Preferences::stringForKey(QStringLiteral("AppreciationPM")) == QLatin1String(t))
            form.appreciationPM = QLatin1String(t);
    form.startDateField = fieldToday();
    form.isBalloonButton = Preferences::boolForKey(QStringLiteral("isBalloonLoan"));
    form.balloonPeriodField.setFloat(Preferences::floatForKey(QStringLiteral("BalloonPeriod")));
    form.balloonPaymentField.setFloat(Preferences::floatForKey(QStringLiteral("BalloonPayment")));
    updateYearsAndMonthsField();
    updatePpyPM();
    updateTpyicPM();
    getSolverFields();
}

void LoanDocument::setCustomPreferenceFields() {
    form.fieldDateFormat = Preferences::stringForKey(QStringLiteral("FieldDateFormat"));
    if (form.startDateField)
        form.startDateField->setCalendarFormat(form.fieldDateFormat);
    updatePPYReportFields();
    updatePrincipalReportFields();
    Q_EMIT scheduleChanged();
}

} // namespace quillo
