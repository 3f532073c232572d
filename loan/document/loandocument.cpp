#include "loan/document/loandocument.h"

#include "loan/document/preferences.h"
#include "platform/cformat.h"
#include "platform/services.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace quillo {

LoanDocument::LoanDocument(QObject* parent) : QObject(parent) {
    solvers.push_back(SolverFields::blankSolver(platform::CalendarDate(now())));
    // A new loan prints the program's icon as its logo until the user gives it another.
    form.reportImageWell = solvers.front().reportImage;
}

LoanDocument::~LoanDocument() = default;

SolverFields& LoanDocument::solver() {
    if (solvers.empty())
        solvers.push_back(SolverFields::blankSolver(platform::CalendarDate(now())));
    return solvers.front();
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
    return platform::CalendarDate::fromLocal(d.year(), d.month(), d.day(), 0, 0, 0, 0, form.fieldDateFormat);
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
    rows.reserve(items.size());
    for (const AmortItem& item : items)
        rows.emplace_back(std::shared_ptr<platform::Archivable>(std::make_shared<AmortItemRecord>(item)));
    platform::ArchiveValue::Array records;
    for (const SolverFields& s : solvers)
        records.emplace_back(std::shared_ptr<platform::Archivable>(std::make_shared<SolverFields>(s)));

    archiver.encodeObject("Items", platform::ArchiveValue(std::move(rows)).setClassName("NSMutableArray"));
    archiver.encodeObject("Solver",
                          platform::ArchiveValue(std::move(records)).setClassName("NSMutableArray"));
}

QByteArray LoanDocument::dataRepresentation() {
    platform::KeyedArchiver archiver;
    encode(archiver);
    QByteArray bytes;
    archiver.finishBinary([&](std::size_t total) { bytes.reserve(static_cast<qsizetype>(total)); },
                          [&](std::span<const std::uint8_t> piece) {
                              bytes.append(reinterpret_cast<const char*>(piece.data()),
                                           static_cast<qsizetype>(piece.size()));
                              return true;
                          });
    return bytes;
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
    solvers = std::move(newSolvers);
    items = std::move(newItems);
    // The window shows what was read, not what it showed before (a Revert).
    const QString dateFormat = form.fieldDateFormat;
    form = LoanForm{};
    form.fieldDateFormat = dateFormat;
    totalsArray.clear();
    amortOK = false;
    amortDone = false;
    return true;
}

namespace {

QByteArray digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString canonical(const QString& path) {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

} // namespace

LoanDocument::SaveResult LoanDocument::saveToFile(const QString& path, OnChange onChange) {
    SaveResult result;
    // The archive goes to the file as it is finished, its digest taken on the way.
    platform::KeyedArchiver archiver;
    encode(archiver);
    platform::FileLock lock(path);
    if (!lock.lock(lockWait_)) {
        result.ok = false;
        result.error = lock.error();
        return result;
    }
    // Under the lock, the file is what another program last wrote: if that is no longer what
    // this document read or wrote, saving now would lose it.
    if (onChange == OnChange::Keep && !diskPath_.isEmpty() && canonical(path) == diskPath_ &&
        QFileInfo::exists(path)) {
        const platform::ReadResult current = platform::readFile(path, qint64{64} * 1024 * 1024);
        if (!current.ok || digestOf(current.data) != diskDigest_) {
            result.ok = false;
            result.changedElsewhere = true;
            result.error = QStringLiteral("The file was changed by another program since it was opened.");
            return result;
        }
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    static_cast<platform::WriteResult&>(result) =
        platform::writeFileAtomically(path, [&](const platform::PieceWriter& write) {
            return archiver.finishBinary(nullptr, [&](std::span<const std::uint8_t> piece) {
                const QByteArrayView bytes(piece.data(), static_cast<qsizetype>(piece.size()));
                digest.addData(bytes);
                return write(bytes);
            });
        });
    if (result) {
        diskPath_ = canonical(path);
        diskDigest_ = digest.result();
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
    diskPath_ = canonical(path);
    diskDigest_ = digestOf(r.data);
    markSaved();
    return true;
}

void LoanDocument::documentDidOpen() {
    updateSolverFields();
    setCustomPreferenceFields();
    if (!items.empty()) {
        amortDone = true;
        // Stored extra and skipped payments survive: the schedule is recomputed from its rows.
        populateItemsAfterExtraPayment(0);
    }
    reports.pieATitle = QStringLiteral("Payment Breakdown");
    reports.pieBTitle.clear();
    reports.pieCTitle.clear();
    form.extraPayments =
        platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(), sumExtraPayments());
    form.totalPayments = platform::format("%d Payments", static_cast<int>(items.size()));
    updateAllReports();
    // Opening is not an edit, although recomputing the stored schedule counts as one.
    markSaved();
}

// --- Record and form ----------------------------------------------------------------------------

void LoanDocument::getSolverFields() {
    SolverFields s;
    const LoanForm& f = form;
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
    s.g_p = g_p;
    s.g_fv = g_fv;
    s.g_payment = g_payment;
    s.g_pmt = g_pmt;
    s.g_epmt = g_epmt;
    s.g_ir = g_ir;
    s.g_n = g_n;
    s.g_ppy = g_ppy;
    s.g_tpyic = g_tpyic;
    s.g_ear = g_ear;
    s.g_irpp = g_irpp;
    s.g_edr = g_edr;
    s.g_tip = g_tip;
    s.g_tipx = g_tipx;
    s.g_otip = g_otip;
    s.g_botip = g_botip;
    s.g_bt = g_bt;
    s.g_bp = g_bp;
    s.g_rowPI = static_cast<double>(g_rowPI);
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
    if (solvers.empty())
        solvers.push_back(std::move(s));
    else
        solvers.front() = std::move(s);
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
        solvers.empty() ? SolverFields::blankSolver(platform::CalendarDate(now())) : solvers.front();
    LoanForm& f = form;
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

    g_p = s.g_p.value_or(0);
    g_fv = s.g_fv.value_or(0);
    g_payment = s.g_payment.value_or(0);
    g_pmt = s.g_pmt.value_or(0);
    g_epmt = s.g_epmt.value_or(0);
    g_ir = s.g_ir.value_or(0);
    g_n = s.g_n.value_or(0);
    g_ppy = s.g_ppy.value_or(0);
    g_tpyic = s.g_tpyic.value_or(0);
    g_ear = s.g_ear.value_or(0);
    g_irpp = s.g_irpp.value_or(0);
    g_edr = s.g_edr.value_or(0);
    g_tip = s.g_tip.value_or(0);
    g_tipx = s.g_tipx.value_or(0);
    g_otip = s.g_otip.value_or(0);
    g_botip = s.g_botip.value_or(0);
    g_bt = s.g_bt.value_or(0);
    g_bp = s.g_bp.value_or(0);
    g_rowPI = truncToInt(s.g_rowPI.value_or(0));

    updateExtraReportFields();
    updatePPYReportFields();
    Q_EMIT scheduleChanged();
}

} // namespace quillo
