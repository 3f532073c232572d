/*
 * Tests the solver that compares six loans. Each loan has six fields: principal, period in years,
 * payments per year, payment, interest percent and Tpyic. solveX fills the one blank field of a
 * loan and then marks the loans with the lowest payment and the lowest interest among all six. A
 * refused solve returns an alert and clears both marks. Further tests cover clearing the marks
 * when the window becomes key, copying loan one's values to the others, handing over a loan's
 * terms, and clearing everything.
 */
#include "loan/calculators/csolvercore.h"

#include "loan/calculators/tests/qstringprint.h"

#include <gtest/gtest.h>

using quillo::CSolverCore;

namespace {

// Fills a loan's six fields from texts; "" leaves a field blank.
void fill(CSolverCore& c, int loan, const char* p, const char* y, const char* n, const char* a, const char* r,
          const char* t) {
    // An empty text leaves the field blank, which is how the one field to solve is chosen.
    c.field(loan, "Principal").setText(QString::fromLatin1(p));
    c.field(loan, "Period").setText(QString::fromLatin1(y));
    c.field(loan, "Ppy").setText(QString::fromLatin1(n));
    c.field(loan, "Payment").setText(QString::fromLatin1(a));
    c.field(loan, "Interest").setText(QString::fromLatin1(r));
    c.field(loan, "Tpyic").setText(QString::fromLatin1(t));
}

// A loan of 100000 over 25 years, paid monthly at 6 % compounded 12 times a year, needs 644.3014.
// The field keeps that full value but shows "644.30".
TEST(CSolverCore, SolvesThePaymentAndMarksTheOnlyLoan) {
    CSolverCore c;
    fill(c, 3, "100000", "25", "12", "", "6", "12");
    const auto result = c.solveX(3);
    EXPECT_FALSE(result.alert);
    EXPECT_NEAR(c.field(3, "Payment").doubleValue(), 644.3014, 1e-4);
    EXPECT_EQ(c.field(3, "Payment").text(), "644.30");
    EXPECT_EQ(c.lowestPaymentLoan(), 3);
    EXPECT_EQ(c.lowestInterestLoan(), 3);
    // The image names come back only for the marked loan, and an unmarked loan gets an empty
    // string.
    EXPECT_EQ(c.lpImage(3), "lowest_payment");
    EXPECT_EQ(c.liImage(3), "lowest_interest");
    EXPECT_EQ(c.lpImage(1), "");
}

struct SolveCase {
    const char *p, *y, *a, *r;
    const char* solved; // the term that was blank
    double expected, tolerance;
};

class CSolverSolves : public testing::TestWithParam<SolveCase> {};

// Each case leaves a different term blank. For example, 700 a month pays off 100000 at 6 % in
// about 20.93 years, and 700 a month over 25 years implies about 6.89 %.
TEST_P(CSolverSolves, EachMissingTerm) {
    const SolveCase& s = GetParam();
    CSolverCore c;
    fill(c, 2, s.p, s.y, "12", s.a, s.r, "12");
    EXPECT_FALSE(c.solveX(2).alert);
    EXPECT_NEAR(c.field(2, s.solved).doubleValue(), s.expected, s.tolerance);
    // Loan 1 is blank: the marks go to the loan that was solved.
    EXPECT_EQ(c.lowestPaymentLoan(), 2);
    EXPECT_EQ(c.lowestInterestLoan(), 2);
}

INSTANTIATE_TEST_SUITE_P(Terms, CSolverSolves,
                         testing::Values(SolveCase{"", "25", "644.3014014855", "6", "Principal", 100000,
                                                   1e-3},
                                         SolveCase{"100000", "", "700", "6", "Period", 20.93, 0.01},
                                         SolveCase{"100000", "25", "", "6", "Payment", 644.3014, 1e-4},
                                         SolveCase{"100000", "25", "700", "", "Interest", 6.8935, 1e-3}));

// The marks also weigh loans that were never solved. Loans 4 and 6 tie at 500, so the lower
// number, 4, wins. Loan 1's 0.005 is not counted, and the solved 644.30 is higher. For interest,
// loan 5's 5 % beats loan 2's 6 %.
TEST(CSolverCore, EqualLowestPaymentsMarkTheLowerNumberedLoan) {
    CSolverCore c;
    c.field(4, "Payment").setText("500");
    c.field(6, "Payment").setText("500");
    c.field(1, "Payment").setText("0.005"); // a cent or less is no payment
    c.field(5, "Interest").setText("5");
    fill(c, 2, "100000", "25", "12", "", "6", "12");
    EXPECT_FALSE(c.solveX(2).alert);
    EXPECT_EQ(c.lowestPaymentLoan(), 4);
    EXPECT_EQ(c.lowestInterestLoan(), 5);
}

struct AlertCase {
    const char *p, *y, *n, *a, *r, *t;
    const char* title;
    const char* message;
    bool beep;
};

class CSolverAlerts : public testing::TestWithParam<AlertCase> {};

// Loan 1 is solved first so that marks exist. The refused loan 2 must then remove both marks and
// leave its period text exactly as typed.
TEST_P(CSolverAlerts, RefusedLoansLeaveFieldsAndNoMarks) {
    const AlertCase& s = GetParam();
    CSolverCore c;
    fill(c, 1, "100000", "25", "12", "", "6", "12");
    ASSERT_FALSE(c.solveX(1).alert);
    ASSERT_EQ(c.lowestPaymentLoan(), 1);
    fill(c, 2, s.p, s.y, s.n, s.a, s.r, s.t);
    const auto result = c.solveX(2);
    ASSERT_TRUE(result.alert);
    EXPECT_EQ(result.alert->title, s.title);
    EXPECT_EQ(result.alert->message, s.message);
    EXPECT_EQ(result.beep, s.beep);
    EXPECT_EQ(c.lowestPaymentLoan(), 0);
    EXPECT_EQ(c.lowestInterestLoan(), 0);
    EXPECT_EQ(c.field(2, "Period").text(), QString::fromLatin1(s.y));
}

const char* const unsolvable =
    "You may be trying to solve for a value which cannot be solved. See the help documentation.";
// Only the case with all six fields filled beeps. A 6 % loan of 100000 accrues 500 a month, so
// payments of 490 or 400 never pay it off, and a period of "0" is solved like a blank. A negative
// principal, or two blank fields, gives the "Oops!" title with the unsolvable message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSolverAlerts,
    testing::Values(AlertCase{"100000", "25", "12", "700", "6", "12", "Oops!",
                              "One field must be 0 or blank.", true},
                    // A payment below the interest: the term solver has no answer.
                    AlertCase{"100000", "0", "12", "490", "6", "12", "Unsolvable Values", unsolvable, false},
                    AlertCase{"100000", "", "12", "400", "6", "12", "Unsolvable Values", unsolvable, false},
                    // Results that are not finite in the field's single precision.
                    AlertCase{"100000", "25", "12", "1", "", "12", "Unsolvable Values", unsolvable, false},
                    AlertCase{"", "25", "12", "1e37", "5", "12", "Unsolvable Values", unsolvable, false},
                    AlertCase{"-5", "25", "12", "", "6", "12", "Oops!", unsolvable, false},
                    AlertCase{"", "25", "12", "", "6", "12", "Oops!", unsolvable, false},
                    AlertCase{"100000", "25", "", "", "6", "12", "Oops!", unsolvable, false}));

// Becoming key removes only the marks, and every solved and typed value is kept.
TEST(CSolverCore, WindowBecomingKeyRemovesMarksOnly) {
    CSolverCore c;
    fill(c, 1, "100000", "25", "12", "", "6", "12");
    c.solveX(1);
    c.windowDidBecomeKey();
    EXPECT_EQ(c.lowestPaymentLoan(), 0);
    EXPECT_EQ(c.lowestInterestLoan(), 0);
    EXPECT_EQ(c.field(1, "Payment").text(), "644.30");
    EXPECT_EQ(c.field(1, "Principal").text(), "100000");
}

// The dup calls copy loan 1's interest and Tpyic into loans 2 to 6, and a blank Tpyic is copied as
// "0". copyLoan returns full-precision numbers, and compounding twice a year gives the lower
// payment of 639.81.
TEST(CSolverCore, DupCopiesLoanOnesValueAndCopyLoanHandsOverTheTerms) {
    CSolverCore c;
    c.field(1, "Interest").setText("6.25");
    c.field(1, "Tpyic").setText("");
    c.dupInterest();
    c.dupTpyic();
    for (int n = 2; n <= 6; ++n) {
        EXPECT_EQ(c.field(n, "Interest").doubleValue(), 6.25);
        EXPECT_EQ(c.field(n, "Interest").text(), "6.25");
        EXPECT_EQ(c.field(n, "Tpyic").text(), "0");
    }
    fill(c, 4, "100000", "25", "12", "", "6", "2");
    c.solveX(4);
    const quillo::BasicSolverFields f = c.copyLoan(4);
    EXPECT_EQ(f.principal, 100000);
    EXPECT_EQ(f.period, 25);
    EXPECT_EQ(f.ppy, 12);
    EXPECT_NEAR(f.payment, 639.8066, 1e-4); // in full, not as shown
    EXPECT_EQ(f.interest, 6);
    EXPECT_EQ(f.tpyic, 2);
}

TEST(CSolverCore, ClearAllEmptiesEveryField) {
    CSolverCore c;
    fill(c, 1, "100000", "25", "12", "", "6", "12");
    c.solveX(1);
    c.clearAll();
    for (const QString& name : c.fields().names())
        EXPECT_TRUE(c.fields()[name].isEmpty()) << name.toStdString();
    // 36 is six loans times six fields.
    EXPECT_EQ(c.fields().names().size(), 36);
    EXPECT_EQ(c.lowestPaymentLoan(), 0);
}

} // namespace
