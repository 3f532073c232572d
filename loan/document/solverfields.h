// SolverFields: everything of one loan that the loan window shows and that must survive a
// save: the terms, the purchase and pre-qualification inputs, the loan details, the history
// text, the report logo and the figures of the last calculation. Every value is an object in
// the archive, so a number may be empty (it then reads as 0).
#pragma once

#include "platform/calendardate.h"
#include "platform/plist/keyedarchive.h"

#include <QString>
#include <optional>
#include <vector>

namespace quillo {

using Number = std::optional<double>;

class SolverFields : public platform::Archivable {
public:
    Number buyPrice;
    Number deposit;
    QString depositPM;
    Number mortgageInsurance;
    Number loanCosts;
    Number interestRate;
    Number payment;
    Number extraPayment;
    Number paymentsPerYear;
    Number period;
    Number principal;
    std::optional<platform::CalendarDate> startDate;
    Number tpyic;
    QString history;
    Number appreciation;
    QString appreciationPM;
    Number g_p;
    Number g_fv;
    Number g_payment;
    Number g_pmt;
    Number g_epmt;
    Number g_ir;
    Number g_n;
    Number g_ppy;
    Number g_tpyic;
    Number g_ear;
    Number g_irpp;
    Number g_edr;
    Number g_tip;
    Number g_tipx;
    Number g_otip;
    Number g_botip;
    Number g_bt;
    Number g_bp;
    Number g_rowPI; // an integer number
    QString ld_Lender;
    QString ld_Asset;
    QString ld_Account;
    QString ld_Notes;
    std::optional<platform::Bytes> reportImage; // PNG bytes
    Number reportShowAccount;
    Number isBalloon;
    Number balloonPeriod;
    Number balloonPayment;
    Number futureValue;
    Number annualPropertyTax;
    Number annualPropertyInsurance;
    Number estPITI;
    Number pq_combinedIncome;
    Number pq_loans;
    Number pq_creditCards;
    Number pq_linesOfCredit;
    Number pq_leases;
    Number pq_otherDebt;
    Number pq_propertyTaxes;
    Number pq_heatingCosts;
    Number pq_condoFees;
    Number pq_landLease;
    Number pq_loanRate;
    Number pq_loanTerm;
    Number pq_loanTPYIC;
    Number pq_loanPPY;
    Number pq_gdsRatio;
    Number pq_tdsRatio;
    Number pq_maxGDSRatio;
    Number pq_maxTDSRatio;
    Number pq_maxGDSRPayment;
    Number pq_maxTDSRPayment;
    Number pq_maxMortgage;
    Number pq_totalMonthlyDebt;
    Number pq_totalMonthlyCosts;

    // A new record: numbers empty, strings empty, the start date the given moment, the
    // figures of the last calculation and the pre-qualification fields 0, the report logo the
    // program's icon.
    static SolverFields blankSolver(const platform::CalendarDate& now);
    static SolverFields blankSolver(); // now from the services' clock

    // The archive keys in declaration order, and each field's value as one line of text
    // (numbers in their shortest exact form, empty values as "").
    enum class Kind { Number, Integer, String, Date, Image };
    struct Key {
        const char* name;
        Kind kind;
        Number SolverFields::*number = nullptr;
        QString SolverFields::*string = nullptr;
    };
    static const std::vector<Key>& keys();
    QString textForKey(const Key& key) const;

    std::string archiveClassName() const override { return "SolverFields"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

    bool operator==(const SolverFields& other) const;
};

// Numbers as the exports and the command line write them: the shortest decimal text that
// reads back to the same double, never in exponent form.

// Dates outside a sane range (about 10000 years around now) are treated as absent: a damaged
// file must not feed the calendar arithmetic values it cannot represent.
std::optional<platform::CalendarDate> dateFromArchive(const platform::ArchiveValue& v);
platform::ArchiveValue dateToArchive(const std::optional<platform::CalendarDate>& d);

} // namespace quillo
