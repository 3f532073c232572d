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

// Returns the title of the first entry whose value equals `value`. Entries with value 0 are never
// matched, so a value of 0, or one that no entry has, gives "Custom".
QString menuTitleFor(const MenuItem* begin, const MenuItem* end, double value) {
    for (const MenuItem* m = begin; m != end; ++m)
        if (m->value != 0 && m->value == value)
            return QString::fromLatin1(m->title);
    return QStringLiteral("Custom");
}

} // namespace

// Returns an alert when the terms are refused, and nothing once the schedule has been rebuilt.
std::optional<Alert> LoanDocument::calculate() {
    // 1. The menus follow the fields, the record follows the window.
    updatePpyPM();
    // These run first so the menus match the typed numbers before the fields are read, and so the
    // archived record reflects the window as the user left it.
    updateTpyicPM();
    getSolverFields();
    markChanged();

    // 2. The terms, each as the window's single-precision value.
    CalculationInput in;
    // Each term is read at single precision, so the solver works from the same rounded values the
    // fields hold.
    in.principal = form_.principalField.floatValue();
    in.futureValue = form_.futureValueField.floatValue();
    in.years = form_.periodField.floatValue();
    in.ppy = form_.paymentsPerYearField.floatValue();
    in.payment = form_.paymentField.floatValue();
    in.extra = form_.extraPaymentField.floatValue();
    in.ratePercent = form_.interestRateField.floatValue();
    in.tpyic = form_.tpyicField.floatValue();
    in.balloonYears = form_.balloonPeriodField.floatValue();
    in.balloonPayment = form_.balloonPaymentField.floatValue();
    in.balloon = form_.isBalloonButton;

    // 3.
    if (!form_.startDateField)
        form_.startDateField = fieldToday();

    // 4.
    if (in.extra < 0) {
        // A negative extra payment is cleared from the window and treated as none.
        form_.extraPaymentField.clear();
        in.extra = 0;
    }
    // This is set before solving, so even a refused calculation leaves `figures_.epmt` at the
    // typed extra payment.
    figures_.epmt = in.extra;

    // 5. to 8.: the solved term goes into its field even when the balloon terms are refused.
    const auto outcome = calculateLoan(converter_, in);
    // Writes the one term that the solver computed into its field. A solved payment is also stored
    // in `figures_.pmt`.
    auto writeSolved = [this](const SolvedTerm& solved) {
        const double v = solved.value;
        switch (solved.unknown) {
        case zv::LoanUnknown::Principal:
            form_.principalField.setFloat(v);
            break;
        case zv::LoanUnknown::Period:
            form_.periodField.setFloat(v);
            break;
        case zv::LoanUnknown::Payment:
            figures_.pmt = v;
            form_.paymentField.setFloat(v);
            break;
        case zv::LoanUnknown::Interest:
            form_.interestRateField.setFloat(v);
            break;
        }
    };
    if (const auto* refusal = std::get_if<CalculationRefusal>(&outcome)) {
        if (refusal->solved)
            writeSolved(*refusal->solved);
        // On refusal the solved term may already be written, but the figures, the history and the
        // schedule are left as they were.
        return refusal->alert;
    }
    const Calculation& c = std::get<Calculation>(outcome);
    writeSolved(c.solved);
    // When the balloon terms were derived, the future value is written together with whichever
    // balloon term was not typed: the payment when solving from the period, otherwise the period.
    // The future-value date is then refreshed from the new balloon period.
    if (c.balloonSolved != Calculation::Balloon::AsTyped) {
        form_.futureValueField.setFloat(c.futureValue);
        if (c.balloonSolved == Calculation::Balloon::FromPeriod)
            form_.balloonPaymentField.setFloat(c.balloonPayment);
        else
            form_.balloonPeriodField.setFloat(c.balloonYears);
        balloonPeriodFieldChanged();
    }
    const double P = c.principal, n = c.years, ppy = c.ppy, pmt = c.payment, r = c.ratePercent,
                 tpyic = c.tpyic, BT = c.balloonYears, BP = c.balloonPayment;
    figures_.p = P;
    figures_.fv = c.futureValue;
    figures_.ir = r;
    figures_.edr = c.dailyRate;
    figures_.botip = c.balloonInterest;
    figures_.otip = c.originalInterest;
    figures_.tipx = c.interestWithExtra;
    // The total interest shown is the figure that includes extra payments.
    figures_.tip = figures_.tipx;
    figures_.ppy = ppy;
    figures_.n = n;
    figures_.tpyic = tpyic;
    figures_.pmt = pmt;
    figures_.epmt = c.extra;
    figures_.ear = c.effectiveRate;
    figures_.irpp = c.ratePerPayment;
    figures_.bt = BT;
    figures_.bp = BP;
    const char* heading = c.heading;

    // 9. The history block.
    const std::string cs = platform::currencySymbol();
    const char* sym = cs.c_str();
    std::string block = heading;
    const double buyPrice = form_.buyPriceField.floatValue();
    // Buy price and deposit lines appear only when a buy price above 0 was typed.
    if (buyPrice > 0)
        block += platform::cformat("Buy Price:\t\t %s%.2f\nDeposit:\t\t %s%.2f\n", sym, buyPrice, sym,
                                   static_cast<double>(form_.depositField.floatValue()));
    block += platform::cformat(
        "Principal:\t\t %s%.2f\nPeriod:\t\t %.2f years\nPmts per Year:\t %.2f\nPayment:\t\t "
        "%s%.2f\nInterest:\t\t %.5f %%\nTPYIC:\t\t %.1f\nEffective Rate:\t %.5f %%\nRate per "
        "Pmt:\t %.5f %%\nTotal Interest:\t %s%.2f\n",
        sym, P, n, ppy, sym, pmt, r, tpyic, figures_.ear, figures_.irpp, sym, figures_.tip);
    if (form_.isBalloonButton)
        block += platform::cformat("Balloon Period:\t %.2f\nBalloon Payment:\t %s%.2f\n", BT, sym, BP);
    // Each calculation appends its own block, ending in a divider, to the existing history rather
    // than replacing it.
    block += "\n\n---------------o-----O-----o---------------\n\n";
    form_.historyField += QString::fromStdString(block);

    // 10. A fresh schedule.
    amortOK_ = true;
    doamortization();
    updateYearsAndMonthsField();
    // Called again so the archived record also holds the solved values and the new figures.
    getSolverFields();
    return std::nullopt;
}

// Rebuilds the items and the two summary strings only when `amortOK_` is set, and always clears
// the flag afterwards, so a second call without a new calculation does nothing. For example, 360
// items give "360 Payments".
void LoanDocument::doamortization() {
    if (amortOK_) {
        populateItems();
        form_.totalPayments = platform::format("%d Payments", static_cast<int>(items_.size()));
        form_.extraPayments = platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(),
                                               sumExtraPayments());
        amortDone_ = true;
    }
    amortOK_ = false;
}

// Copies the value of the menu entry whose title is in `form_.ppyPM` into the field. "Custom" or
// any entry with value 0 leaves the field as typed.
void LoanDocument::ppyPMChanged() {
    for (const MenuItem& m : ppyMenu)
        if (form_.ppyPM == QLatin1String(m.title) && m.value != 0)
            form_.paymentsPerYearField.setFloat(m.value);
    markChanged();
}

void LoanDocument::tpyicPMChanged() {
    for (const MenuItem& m : tpyicMenu)
        if (form_.tpyicPM == QLatin1String(m.title) && m.value != 0)
            form_.tpyicField.setFloat(m.value);
    markChanged();
}

// The field is truncated before matching, so 12.9 picks the entry for 12 if one exists.
void LoanDocument::updatePpyPM() {
    form_.ppyPM = menuTitleFor(std::begin(ppyMenu), std::end(ppyMenu),
                               truncToInt(form_.paymentsPerYearField.doubleValue()));
}

void LoanDocument::updateTpyicPM() {
    form_.tpyicPM =
        menuTitleFor(std::begin(tpyicMenu), std::end(tpyicMenu), truncToInt(form_.tpyicField.doubleValue()));
}

// Unlike `updatePpyPM` and `updateTpyicPM`, the raw value is matched here, so 12.5 matches no
// entry and shows "Custom".
void LoanDocument::textFieldChanged(Sender sender) {
    markChanged();
    if (sender == Sender::TpyicField)
        form_.tpyicPM =
            menuTitleFor(std::begin(tpyicMenu), std::end(tpyicMenu), form_.tpyicField.doubleValue());
    else if (sender == Sender::PaymentsPerYearField)
        form_.ppyPM =
            menuTitleFor(std::begin(ppyMenu), std::end(ppyMenu), form_.paymentsPerYearField.doubleValue());
}

void LoanDocument::updateYearsAndMonthsField() {
    const double period = form_.periodField.floatValue();
    const int years = truncToInt(period);
    // The fraction of a year becomes months. A period of 2.5 gives years 2 and (0.5 × 12), shown
    // as "( 2y 6m )".
    form_.yearsAndMonthsField = platform::format("( %dy %.0fm )", years, (period - years) * 12.0);
}

void LoanDocument::balloonPeriodFieldChanged() {
    const double bt = form_.balloonPeriodField.floatValue();
    // A balloon period of 0.001 years or less, a NaN period, or no start date leaves no
    // future-value date.
    if (!(bt > 0.001) || !form_.startDateField) {
        form_.futureValueDateField.reset();
        return;
    }
    const double whole = std::trunc(bt);
    // Beyond some thousands of years there is no date to show.
    if (whole > 10000) {
        form_.futureValueDateField.reset();
        return;
    }
    // Whole years are added as years and the remainder as days. A period of 1.5 adds 1 year and
    // truncToInt(0.5 × 365.25) = 182 days.
    form_.futureValueDateField =
        form_.startDateField->dateByAdding(static_cast<int>(whole), 0, truncToInt((bt - whole) * 365.25));
}

// Blanks every loan and balloon field and resets the menus to their neutral titles. The history is
// kept; `clearHistory` removes it separately.
void LoanDocument::clearfields() {
    LoanForm& f = form_;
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
    form_.historyField.clear();
    markChanged();
}

// Writes the six basic terms and then runs the period and menu handlers. `ppyPMChanged` and
// `tpyicPMChanged` copy the value of whatever menu title is currently selected into their fields.
void LoanDocument::setBasicSolverFields(double principal, double period, double ppy, double payment,
                                        double interest, double tpyic) {
    form_.principalField.setFloat(principal);
    form_.periodField.setFloat(period);
    form_.paymentsPerYearField.setFloat(ppy);
    form_.paymentField.setFloat(payment);
    form_.interestRateField.setFloat(interest);
    form_.tpyicField.setFloat(tpyic);
    periodFieldChanged();
    ppyPMChanged();
    tpyicPMChanged();
}

void LoanDocument::setdefaults() {
    markChanged();
    form_.buyPriceField.clear();
    form_.depositField.clear();
    form_.depositPM = QStringLiteral("Down");
    form_.mortgageInsuranceField.clear();
    form_.interestRateField.setFloat(preferences_.floatForKey(QStringLiteral("InterestRate")));
    form_.paymentField.setFloat(preferences_.floatForKey(QStringLiteral("Payment")));
    form_.paymentsPerYearField.setFloat(preferences_.floatForKey(QStringLiteral("PaymentsPerYear")));
    form_.periodField.setFloat(preferences_.floatForKey(QStringLiteral("Period")));
    form_.principalField.setFloat(preferences_.floatForKey(QStringLiteral("Principal")));
    form_.tpyicField.setFloat(preferences_.floatForKey(QStringLiteral("TPYIC")));
    form_.appreciationField.setFloat(preferences_.floatForKey(QStringLiteral("Appreciation")));
    // The appreciation menu changes only when the stored preference matches one of its titles;
    // otherwise the previous choice stays.
    for (const char* t : appreciationMenu)
        if (preferences_.stringForKey(QStringLiteral("AppreciationPM")) == QLatin1String(t))
            form_.appreciationPM = QLatin1String(t);
    // The start date is always today, whatever was there before.
    form_.startDateField = fieldToday();
    form_.isBalloonButton = preferences_.boolForKey(QStringLiteral("isBalloonLoan"));
    form_.balloonPeriodField.setFloat(preferences_.floatForKey(QStringLiteral("BalloonPeriod")));
    form_.balloonPaymentField.setFloat(preferences_.floatForKey(QStringLiteral("BalloonPayment")));
    updateYearsAndMonthsField();
    updatePpyPM();
    updateTpyicPM();
    getSolverFields();
}

void LoanDocument::setCustomPreferenceFields() {
    // A start date that is already set is given the new format too. The signal lets views redraw
    // the dates shown in the schedule.
    form_.fieldDateFormat = preferences_.stringForKey(QStringLiteral("FieldDateFormat"));
    if (form_.startDateField)
        form_.startDateField->setCalendarFormat(form_.fieldDateFormat);
    updatePPYReportFields();
    updatePrincipalReportFields();
    Q_EMIT scheduleChanged();
}

} // namespace quillo
