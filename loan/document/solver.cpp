// The Calculate action and the small synchronisations of the loan fields.
#include "finance/zvloansolver.h"
#include "loan/document/calculation.h"
#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "platform/cformat.h"

#include <cmath>
#include <variant>

namespace quillo {

namespace {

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
    CalculationInput in;
    in.principal = form.principalField.floatValue();
    in.futureValue = form.futureValueField.floatValue();
    in.years = form.periodField.floatValue();
    in.ppy = form.paymentsPerYearField.floatValue();
    in.payment = form.paymentField.floatValue();
    in.extra = form.extraPaymentField.floatValue();
    in.ratePercent = form.interestRateField.floatValue();
    in.tpyic = form.tpyicField.floatValue();
    in.balloonYears = form.balloonPeriodField.floatValue();
    in.balloonPayment = form.balloonPaymentField.floatValue();
    in.balloon = form.isBalloonButton;

    // 3.
    if (!form.startDateField)
        form.startDateField = fieldToday();

    // 4.
    if (in.extra < 0) {
        form.extraPaymentField.clear();
        in.extra = 0;
    }
    g_epmt = in.extra;

    // 5. to 8.: the solved term goes into its field even when the balloon terms are refused.
    const auto outcome = calculateLoan(converter_, in);
    auto writeSolved = [this](const SolvedTerm& solved) {
        const double v = solved.value;
        switch (solved.unknown) {
        case zv::LoanUnknown::Principal:
            form.principalField.setFloat(v);
            break;
        case zv::LoanUnknown::Period:
            form.periodField.setFloat(v);
            break;
        case zv::LoanUnknown::Payment:
            g_pmt = v;
            form.paymentField.setFloat(v);
            break;
        case zv::LoanUnknown::Interest:
            form.interestRateField.setFloat(v);
            break;
        }
    };
    if (const auto* refusal = std::get_if<CalculationRefusal>(&outcome)) {
        if (refusal->solved)
            writeSolved(*refusal->solved);
        return refusal->alert;
    }
    const Calculation& c = std::get<Calculation>(outcome);
    writeSolved(c.solved);
    if (c.balloonSolved != Calculation::Balloon::AsTyped) {
        form.futureValueField.setFloat(c.futureValue);
        if (c.balloonSolved == Calculation::Balloon::FromPeriod)
            form.balloonPaymentField.setFloat(c.balloonPayment);
        else
            form.balloonPeriodField.setFloat(c.balloonYears);
        balloonPeriodFieldChanged();
    }
    const double P = c.principal, n = c.years, ppy = c.ppy, pmt = c.payment, r = c.ratePercent,
                 tpyic = c.tpyic, BT = c.balloonYears, BP = c.balloonPayment;
    g_p = P;
    g_fv = c.futureValue;
    g_ir = r;
    g_edr = c.dailyRate;
    g_botip = c.balloonInterest;
    g_otip = c.originalInterest;
    g_tipx = c.interestWithExtra;
    g_tip = g_tipx;
    g_ppy = ppy;
    g_n = n;
    g_tpyic = tpyic;
    g_pmt = pmt;
    g_epmt = c.extra;
    g_ear = c.effectiveRate;
    g_irpp = c.ratePerPayment;
    g_bt = BT;
    g_bp = BP;
    const char* heading = c.heading;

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
    form.interestRateField.setFloat(preferences_.floatForKey(QStringLiteral("InterestRate")));
    form.paymentField.setFloat(preferences_.floatForKey(QStringLiteral("Payment")));
    form.paymentsPerYearField.setFloat(preferences_.floatForKey(QStringLiteral("PaymentsPerYear")));
    form.periodField.setFloat(preferences_.floatForKey(QStringLiteral("Period")));
    form.principalField.setFloat(preferences_.floatForKey(QStringLiteral("Principal")));
    form.tpyicField.setFloat(preferences_.floatForKey(QStringLiteral("TPYIC")));
    form.appreciationField.setFloat(preferences_.floatForKey(QStringLiteral("Appreciation")));
    for (const char* t : appreciationMenu)
        if (preferences_.stringForKey(QStringLiteral("AppreciationPM")) == QLatin1String(t))
            form.appreciationPM = QLatin1String(t);
    form.startDateField = fieldToday();
    form.isBalloonButton = preferences_.boolForKey(QStringLiteral("isBalloonLoan"));
    form.balloonPeriodField.setFloat(preferences_.floatForKey(QStringLiteral("BalloonPeriod")));
    form.balloonPaymentField.setFloat(preferences_.floatForKey(QStringLiteral("BalloonPayment")));
    updateYearsAndMonthsField();
    updatePpyPM();
    updateTpyicPM();
    getSolverFields();
}

void LoanDocument::setCustomPreferenceFields() {
    form.fieldDateFormat = preferences_.stringForKey(QStringLiteral("FieldDateFormat"));
    if (form.startDateField)
        form.startDateField->setCalendarFormat(form.fieldDateFormat);
    updatePPYReportFields();
    updatePrincipalReportFields();
    Q_EMIT scheduleChanged();
}

} // namespace quillo
