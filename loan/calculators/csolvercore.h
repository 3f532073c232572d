// The six-loan comparison behind CSolverController: solving the one missing term of a loan,
// marking the loans with the lowest payment and the lowest rate, copying loan 1's terms to the
// others, and the terms a compared loan takes into a new loan document.
#pragma once

#include "finance/zvloanfunctions.h"
#include "loan/calculators/panelfields.h"

namespace quillo {

// The six terms of one loan as a new loan document takes them (principal, period in years,
// payments per year, payment, rate %, compounding periods per year).
struct BasicSolverFields {
    double principal = 0;
    double period = 0;
    double ppy = 0;
    double payment = 0;
    double interest = 0;
    double tpyic = 0;
    bool operator==(const BasicSolverFields&) const = default;
};

class CSolverCore : public PanelCore {
public:
    static constexpr int loanCount = 6;
    // The resources of the two mark pictures.
    static inline const char* const lowestPaymentImage = "lowest_payment";
    static inline const char* const lowestInterestImage = "lowest_interest";

    CSolverCore();

    // Outlets "l1_Principal" ... "l6_Tpyic".
    NumberField& field(int loan, const char* term); // term: "Principal", "Period", ...
    static QString fieldName(int loan, const char* term);

    // The loan that carries each mark, 0 for none.
    int lowestPaymentLoan() const { return lowestPaymentLoan_; }
    int lowestInterestLoan() const { return lowestInterestLoan_; }
    // What picture view "lN_LPImage" / "lN_LIImage" shows: the picture's resource name or empty.
    QString lpImage(int loan) const;
    QString liImage(int loan) const;

    // solve1: ... solve6:
    ActionResult solveX(int loan);
    // dupPrincipal: ... dupTpyic: copy loan 1's value into loans 2 to 6.
    void dupPrincipal() { dup("Principal"); }
    void dupPeriod() { dup("Period"); }
    void dupPpy() { dup("Ppy"); }
    void dupPayment() { dup("Payment"); }
    void dupInterest() { dup("Interest"); }
    void dupTpyic() { dup("Tpyic"); }
    // copyLoan1: ... copyLoan6: the terms to hand to a new document's setBasicSolverFields.
    BasicSolverFields copyLoan(int loan) const;
    void clearAll();
    // The panel's window became key: the marks go, the fields stay.
    void windowDidBecomeKey() { setAllLPImagesToNil(); }

    void updatePrincipalField(int loan, double dv) { update(loan, "Principal", dv); }
    void updatePeriodField(int loan, double dv) { update(loan, "Period", dv); }
    void updatePpyField(int loan, double dv) { update(loan, "Ppy", dv); }
    void updatePaymentField(int loan, double dv) { update(loan, "Payment", dv); }
    void updateInterestField(int loan, double dv) { update(loan, "Interest", dv); }
    void updateTpyicField(int loan, double dv) { update(loan, "Tpyic", dv); }

    void markLoanWithLowestPayment() { lowestPaymentLoan_ = lowestOf("Payment"); }
    void markLoanWithLowestInterest() { lowestInterestLoan_ = lowestOf("Interest"); }
    void setAllLPImagesToNil() { lowestPaymentLoan_ = lowestInterestLoan_ = 0; }

    const zv::ZVLoanFunctions& converter() const { return converter_; }

private:
    void dup(const char* term);
    void update(int loan, const char* term, double dv);
    int lowestOf(const char* term) const;

    zv::ZVLoanFunctions converter_;
    int lowestPaymentLoan_ = 0;
    int lowestInterestLoan_ = 0;
};

} // namespace quillo
