#include "loan/document/loandocument.h"

#include "loan/document/preferences.h"
#include "platform/cformat.h"
#include "platform/guardedfile.h"
#include "platform/services.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace quillo {

LoanDocument::LoanDocument(const Preferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences) {
    solvers_.push_back(SolverFields::blankSolver(platform::CalendarDate(now())));
    // A new loan prints the program's icon as its logo until the user gives it another.
    form_.reportImageWell = solvers_.front().reportImage;
}

LoanDocument::~LoanDocument() = default;

SolverFields& LoanDocument::solver() {
    if (solvers_.empty())
        solvers_.push_back(SolverFields::blankSolver(platform::CalendarDate(now())));
    return solvers_.front();
}

const SolverFields& LoanDocument::solver() const {
    return const_cast<LoanDocument*>(this)->solver();
}

QDateTime LoanDocument::now() const {
    return now_ ? *now_ : platform::Services::clock().now();
}

platform::CalendarDate LoanDocument::fieldToday() const {
    // The start date field shows a date without a time of day.
    const QDate d = now().date();
    return platform::CalendarDate::fromLocal(d.year(), d.month(), d.day(), 0, 0, 0, 0, form_.fieldDateFormat);
}

LocalCalendar& LoanDocument::calendar() const {
    if (!calendar_)
        calendar_ = std::make_unique<LocalCalendar>();
    return *calendar_;
}

void LoanDocument::markChanged() {
    if (!edited_) {
        edited_ = true;
        Q_EMIT documentEditedChanged(true);
    }
}

void LoanDocument::markSaved() {
    if (edited_) {
        edited_ = false;
        Q_EMIT documentEditedChanged(false);
    }
}

// --- File ---------------------------------------------------------------------------------------

void LoanDocument::encode(platform::KeyedArchiver& archiver) {
    getSolverFields();
    platform::ArchiveValue::Array rows;
    rows.reserve(items_.size());
    for (const AmortItem& item : items_)
        rows.emplace_back(std::shared_ptr<platform::Archivable>(std::make_shared<AmortItemRecord>(item)));
    platform::ArchiveValue::Array records;
    for (const SolverFields& s : solvers_)
        records.emplace_back(std::shared_ptr<platform::Archivable>(std::make_shared<SolverFields>(s)));

    archiver.encodeObject("Items", platform::ArchiveValue(std::move(rows)).setClassName("NSMutableArray"));
    archiver.encodeObject("Solver",
                          platform::ArchiveValue(std::move(records)).setClassName("NSMutableArray"));
}

QByteArray LoanDocument::dataRepresentation() {
    platform::KeyedArchiver archiver;
    encode(archiver);
    return platform::archiveBytes(archiver);
}

bool LoanDocument::loadDataRepresentation(const QByteArray& data, QString* error) {
    const platform::Bytes bytes(data.begin(), data.end());
    std::string why;
    auto unarchiver = platform::KeyedUnarchiver::open(bytes, &why);
    if (!unarchiver) {
        if (error)
            *error =
                QStringLiteral("The file is not a Quillo loan document: %1").arg(QString::fromStdString(why));
        return false;
    }

    // A keyed archive of another kind (an inventory, say) is no loan: a loan document has its
    // record or its schedule.
    const bool hasRecord = unarchiver->containsValue("Solver");
    const bool hasSchedule = unarchiver->containsValue("Items");
    if (!hasRecord && !hasSchedule) {
        if (error)
            *error = QStringLiteral("The file holds no loan.");
        return false;
    }

    std::vector<SolverFields> newSolvers;
    const platform::ArchiveValue solverList = unarchiver->decodeObject("Solver");
    for (const platform::ArchiveValue& v : solverList.toArray())
        if (auto s = v.toObjectOf<SolverFields>())
            newSolvers.push_back(*s);

    std::vector<AmortItem> newItems;
    const platform::ArchiveValue itemList = unarchiver->decodeObject("Items");
    newItems.reserve(itemList.toArray().size());
    for (const platform::ArchiveValue& v : itemList.toArray())
        if (auto r = v.toObjectOf<AmortItemRecord>())
            newItems.push_back(r->item);

    // A file without "Solver" opens with a blank record, one without "Items" with no schedule.
    if (newSolvers.empty())
        newSolvers.push_back(SolverFields::blankSolver(platform::CalendarDate(now())));
    solvers_ = std::move(newSolvers);
    items_ = std::move(newItems);
    recomputedWith_.reset();
    // The window shows what was read, not what it showed before (a Revert).
    const QString dateFormat = form_.fieldDateFormat;
    form_ = LoanForm{};
    form_.fieldDateFormat = dateFormat;
    totalsArray_.clear();
    amortOK_ = false;
    amortDone_ = false;
    return true;
}

LoanDocument::SaveResult LoanDocument::saveToFile(const QString& path, OnChange onChange) {
    // A loan document is a few megabytes at most: its versions are told apart by their bytes.
    // The archive goes to the file as it is finished, its digest taken on the way.
    platform::KeyedArchiver archiver;
    encode(archiver);
    platform::FileVersion known{diskPath_, diskDigest_};
    const platform::GuardedWriteResult written = platform::writeGuarded(
        path, [&](const platform::PieceWriter& write) { return platform::writeArchive(archiver, write); },
        known, platform::FileFingerprint::Contents,
        onChange == OnChange::Keep ? platform::OnChange::Keep : platform::OnChange::Overwrite, lockWait_,
        qint64{64} * 1024 * 1024);
    SaveResult result;
    static_cast<platform::WriteResult&>(result) = written;
    result.changedElsewhere = written.changedElsewhere;
    if (result) {
        diskPath_ = known.path;
        diskDigest_ = known.fingerprint;
        markSaved();
    }
    return result;
}

bool LoanDocument::readFromFile(const QString& path, QString* error) {
    // A loan document with 20001 rows is a few megabytes; anything far beyond is not one.
    const platform::ReadResult r = platform::readFile(path, qint64{64} * 1024 * 1024);
    if (!r.ok) {
        if (error)
            *error = r.error;
        return false;
    }
    if (!loadDataRepresentation(r.data, error))
        return false;
    const platform::FileVersion read = platform::FileVersion::ofContents(path, r.data);
    diskPath_ = read.path;
    diskDigest_ = read.fingerprint;
    markSaved();
    return true;
}

void LoanDocument::documentDidOpen() {
    updateSolverFields();
    setCustomPreferenceFields();
    if (!items_.empty()) {
        amortDone_ = true;
        // Stored extra and skipped payments survive: the schedule is recomputed from its rows.
        populateItemsAfterExtraPayment(0);
    }
    reports_.pieATitle = QStringLiteral("Payment Breakdown");
    reports_.pieBTitle.clear();
    reports_.pieCTitle.clear();
    form_.extraPayments =
        platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(), sumExtraPayments());
    form_.totalPayments = platform::format("%d Payments", static_cast<int>(items_.size()));
    updateAllReports();
    // Opening is not an edit, although recomputing the stored schedule counts as one.
    markSaved();
}

// --- Record and form ----------------------------------------------------------------------------

void LoanDocument::getSolverFields() {
    SolverFields s;
    const LoanForm& f = form_;
    s.buyPrice = f.buyPriceField.value();
    s.deposit = f.depositField.value();
    s.depositPM = f.depositPM;
    s.mortgageInsurance = f.mortgageInsuranceField.value();
    s.loanCosts = f.loanCostsField.value();
    s.interestRate = f.interestRateField.value();
    s.payment = f.paymentField.value();
    s.extraPayment = f.extraPaymentField.value();
    s.paymentsPerYear = f.paymentsPerYearField.value();
    s.period = f.periodField.value();
    s.principal = f.principalField.value();
    s.startDate = f.startDateField;
    s.tpyic = f.tpyicField.value();
    s.history = f.historyField;
    s.appreciation = f.appreciationField.value();
    s.appreciationPM = f.appreciationPM;
    s.g_p = figures_.p;
    s.g_fv = figures_.fv;
    s.g_payment = figures_.payment;
    s.g_pmt = figures_.pmt;
    s.g_epmt = figures_.epmt;
    s.g_ir = figures_.ir;
    s.g_n = figures_.n;
    s.g_ppy = figures_.ppy;
    s.g_tpyic = figures_.tpyic;
    s.g_ear = figures_.ear;
    s.g_irpp = figures_.irpp;
    s.g_edr = figures_.edr;
    s.g_tip = figures_.tip;
    s.g_tipx = figures_.tipx;
    s.g_otip = figures_.otip;
    s.g_botip = figures_.botip;
    s.g_bt = figures_.bt;
    s.g_bp = figures_.bp;
    s.g_rowPI = static_cast<double>(figures_.rowPI);
    s.ld_Lender = f.ld_LenderField;
    s.ld_Asset = f.ld_AssetField;
    s.ld_Account = f.ld_AccountField;
    s.ld_Notes = f.ld_NotesField;
    s.reportImage = f.reportImageWell;
    s.reportShowAccount = f.reportShowAccountButton ? 1.0 : 0.0;
    s.isBalloon = f.isBalloonButton ? 1.0 : 0.0;
    s.balloonPeriod = f.balloonPeriodField.value();
    s.balloonPayment = f.balloonPaymentField.value();
    s.futureValue = f.futureValueField.value();
    s.annualPropertyTax = f.propertyTaxField.value();
    s.annualPropertyInsurance = f.propertyInsuranceField.value();
    s.estPITI = f.estPITIField.value();
    s.pq_combinedIncome = f.pq_combinedIncomeField.value();
    s.pq_loans = f.pq_loansField.value();
    s.pq_creditCards = f.pq_creditCardsField.value();
    s.pq_linesOfCredit = f.pq_linesOfCreditField.value();
    s.pq_leases = f.pq_leasesField.value();
    s.pq_otherDebt = f.pq_otherDebtsField.value();
    s.pq_propertyTaxes = f.pq_propertyTaxesField.value();
    s.pq_heatingCosts = f.pq_heatingCostsField.value();
    s.pq_condoFees = f.pq_condoFeesField.value();
    s.pq_landLease = f.pq_landLeaseField.value();
    s.pq_loanRate = f.pq_loanRateField.value();
    s.pq_loanTerm = f.pq_loanTermField.value();
    s.pq_loanTPYIC = f.pq_loanTPYICField.value();
    s.pq_loanPPY = f.pq_loanPPYField.value();
    s.pq_gdsRatio = f.pq_gdsRatioField.value();
    s.pq_tdsRatio = f.pq_tdsRatioField.value();
    s.pq_maxGDSRatio = f.pq_maxGDSRatioField.value();
    s.pq_maxTDSRatio = f.pq_maxTDSRatioField.value();
    s.pq_maxGDSRPayment = f.pq_maxGDSRPaymentField.value();
    s.pq_maxTDSRPayment = f.pq_maxTDSRPaymentField.value();
    s.pq_maxMortgage = f.pq_maxMortgageField.value();
    s.pq_totalMonthlyDebt = f.pq_totalMonthlyDebtField.value();
    s.pq_totalMonthlyCosts = f.pq_totalMonthlyCostsField.value();
    if (solvers_.empty())
        solvers_.push_back(std::move(s));
    else
        solvers_.front() = std::move(s);
}

namespace {

// A menu selects the item with the given title; a title it does not have leaves it as it was.
template <class Titles>
void selectByTitle(QString& menu, const QString& title, const Titles& titles) {
    for (const auto& t : titles)
        if (title == QLatin1String(t))
            menu = title;
}

} // namespace

void LoanDocument::updateSolverFields() {
    const SolverFields s =
        solvers_.empty() ? SolverFields::blankSolver(platform::CalendarDate(now())) : solvers_.front();
    LoanForm& f = form_;
    f.buyPriceField = s.buyPrice;
    f.depositField = s.deposit;
    selectByTitle(f.depositPM, s.depositPM, depositMenu);
    f.mortgageInsuranceField = s.mortgageInsurance;
    f.loanCostsField = s.loanCosts;
    f.interestRateField = s.interestRate;
    f.paymentField = s.payment;
    f.extraPaymentField = s.extraPayment;
    f.paymentsPerYearField = s.paymentsPerYear;
    f.periodField = s.period;
    f.principalField = s.principal;
    f.startDateField = s.startDate;
    if (f.startDateField)
        f.startDateField->setCalendarFormat(f.fieldDateFormat);
    f.tpyicField = s.tpyic;
    f.appreciationField = s.appreciation;
    selectByTitle(f.appreciationPM, s.appreciationPM, appreciationMenu);
    f.ld_LenderField = s.ld_Lender;
    f.ld_AssetField = s.ld_Asset;
    f.ld_AccountField = s.ld_Account;
    f.ld_NotesField = s.ld_Notes;
    f.reportImageWell = s.reportImage;
    f.reportShowAccountButton = s.reportShowAccount.value_or(0) != 0;
    f.isBalloonButton = s.isBalloon.value_or(0) != 0;
    f.balloonPeriodField = s.balloonPeriod;
    f.balloonPaymentField = s.balloonPayment;
    f.futureValueField = s.futureValue;
    f.propertyTaxField = s.annualPropertyTax;
    f.propertyInsuranceField = s.annualPropertyInsurance;
    f.estPITIField = s.estPITI;
    f.pq_combinedIncomeField = s.pq_combinedIncome;
    f.pq_loansField = s.pq_loans;
    f.pq_creditCardsField = s.pq_creditCards;
    f.pq_linesOfCreditField = s.pq_linesOfCredit;
    f.pq_leasesField = s.pq_leases;
    f.pq_otherDebtsField = s.pq_otherDebt;
    f.pq_propertyTaxesField = s.pq_propertyTaxes;
    f.pq_heatingCostsField = s.pq_heatingCosts;
    f.pq_condoFeesField = s.pq_condoFees;
    f.pq_landLeaseField = s.pq_landLease;
    f.pq_loanRateField = s.pq_loanRate;
    f.pq_loanTermField = s.pq_loanTerm;
    f.pq_loanTPYICField = s.pq_loanTPYIC;
    f.pq_loanPPYField = s.pq_loanPPY;
    f.pq_gdsRatioField = s.pq_gdsRatio;
    f.pq_tdsRatioField = s.pq_tdsRatio;
    f.pq_maxGDSRatioField = s.pq_maxGDSRatio;
    f.pq_maxTDSRatioField = s.pq_maxTDSRatio;
    f.pq_maxGDSRPaymentField = s.pq_maxGDSRPayment;
    f.pq_maxTDSRPaymentField = s.pq_maxTDSRPayment;
    f.pq_maxMortgageField = s.pq_maxMortgage;
    f.pq_totalMonthlyDebtField = s.pq_totalMonthlyDebt;
    f.pq_totalMonthlyCostsField = s.pq_totalMonthlyCosts;
    updateYearsAndMonthsField();
    updatePpyPM();
    updateTpyicPM();
    f.historyField += s.history;

    figures_.p = s.g_p.value_or(0);
    figures_.fv = s.g_fv.value_or(0);
    figures_.payment = s.g_payment.value_or(0);
    figures_.pmt = s.g_pmt.value_or(0);
    figures_.epmt = s.g_epmt.value_or(0);
    figures_.ir = s.g_ir.value_or(0);
    figures_.n = s.g_n.value_or(0);
    figures_.ppy = s.g_ppy.value_or(0);
    figures_.tpyic = s.g_tpyic.value_or(0);
    figures_.ear = s.g_ear.value_or(0);
    figures_.irpp = s.g_irpp.value_or(0);
    figures_.edr = s.g_edr.value_or(0);
    figures_.tip = s.g_tip.value_or(0);
    figures_.tipx = s.g_tipx.value_or(0);
    figures_.otip = s.g_otip.value_or(0);
    figures_.botip = s.g_botip.value_or(0);
    figures_.bt = s.g_bt.value_or(0);
    figures_.bp = s.g_bp.value_or(0);
    figures_.rowPI = truncToInt(s.g_rowPI.value_or(0));

    updateExtraReportFields();
    updatePPYReportFields();
    Q_EMIT scheduleChanged();
}

} // namespace quillo
