/*
 * Runs one loan document's life: a blank record at construction, an injectable clock, a lazily
 * created calendar, the changed state, the keyed archive on disk, and copying values between the
 * window's form and the stored record. Saving copies the form into the record (getSolverFields)
 * inside encode, then hands the archive to writeGuarded. Reading hands the bytes to
 * loadDataRepresentation through readGuarded; it replaces the record, rows and form all at once,
 * and documentDidOpen then fills the form back from the record, recomputes any stored schedule and
 * clears the changed state last. Two link tables pair the form's number fields and the working
 * figures with record entries, so both copy directions cover the same set.
 */
#include "loan/document/loandocument.h"

#include "loan/document/preferences.h"
#include "platform/cformat.h"
#include "platform/guardedfile.h"
#include "platform/services.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace quillo {

LoanDocument::LoanDocument(const Preferences& preferences, QObject* parent)
    // A loan document with 20001 rows is a few megabytes, anything far beyond is not one; its
    // versions are told apart by their bytes.
    : QObject(parent), GuardedDocument(platform::FileFingerprint::Contents, qint64{64} * 1024 * 1024),
      preferences_(preferences) {
    // now_ is not yet set here, so the first blank record is always dated by the services' clock,
    // even when a moment is set afterwards.
    solvers_.push_back(SolverFields::blankSolver(platform::CalendarDate(now())));
    // A new loan prints the program's icon as its logo until the user gives it another.
    form_.reportImageWell = solvers_.front().reportImage;
}

LoanDocument::~LoanDocument() = default;

// Keeps the rule of exactly one record by adding a blank one whenever the list is empty, so
// callers can always take the reference.
SolverFields& LoanDocument::solver() {
    if (solvers_.empty())
        solvers_.push_back(SolverFields::blankSolver(platform::CalendarDate(now())));
    return solvers_.front();
}

const SolverFields& LoanDocument::solver() const {
    // Goes through the non-const overload, so even a const call may add the blank record when none
    // exists.
    return const_cast<LoanDocument*>(this)->solver();
}

QDateTime LoanDocument::now() const {
    // A moment set with setNow wins over the clock; setting std::nullopt returns to the clock.
    return now_ ? *now_ : platform::Services::clock().now();
}

platform::CalendarDate LoanDocument::fieldToday() const {
    // The start date field shows a date without a time of day.
    const QDate d = now().date();
    // All time parts are zero and the form's date format is attached, so the value compares and
    // displays as a plain date.
    return platform::CalendarDate::fromLocal(d.year(), d.month(), d.day(), 0, 0, 0, 0, form_.fieldDateFormat);
}

LocalCalendar& LoanDocument::calendar() const {
    // Created on first use and then reused; the mutable pointer lets const members such as csvText
    // use it.
    if (!calendar_)
        calendar_ = std::make_unique<LocalCalendar>();
    return *calendar_;
}

void LoanDocument::markChanged() {
    // The signal fires only when the state actually changes, so a run of edits emits it once.
    if (!edited_) {
        edited_ = true;
        Q_EMIT documentEditedChanged(true);
    }
}

void LoanDocument::markSaved() {
    // Mirrors markChanged: saving an unedited document emits nothing.
    if (edited_) {
        edited_ = false;
        Q_EMIT documentEditedChanged(false);
    }
}

// --- File ---------------------------------------------------------------------------------------

void LoanDocument::encode(platform::KeyedArchiver& archiver) {
    // Copying the form into the record first means the archive holds what the window shows now,
    // and solvers_.front() is replaced as a side effect of saving.
    getSolverFields();
    platform::ArchiveValue::Array rows;
    rows.reserve(items_.size());
    for (const AmortItem& item : items_)
        rows.emplace_back(std::shared_ptr<platform::Archivable>(std::make_shared<AmortItemRecord>(item)));
    platform::ArchiveValue::Array records;
    for (const SolverFields& s : solvers_)
        records.emplace_back(std::shared_ptr<platform::Archivable>(std::make_shared<SolverFields>(s)));

    // Both root lists carry the class name "NSMutableArray".
    archiver.encodeObject("Items", platform::ArchiveValue(std::move(rows)).setClassName("NSMutableArray"));
    archiver.encodeObject("Solver",
                          platform::ArchiveValue(std::move(records)).setClassName("NSMutableArray"));
}

QByteArray LoanDocument::dataRepresentation() {
    platform::KeyedArchiver archiver;
    encode(archiver);
    return platform::archiveBytes(archiver);
}

// All or nothing: every error returns before any member is assigned. The record and rows are built
// in locals and swapped in together only after both are decoded.
bool LoanDocument::loadDataRepresentation(QByteArrayView data, QString* error) {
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
    // Forgets the inputs of the last recomputation, so the next one rebuilds every row and reuses
    // none from the previous document.
    recomputedWith_.reset();
    // The window shows what was read, not what it showed before (a Revert).
    const QString dateFormat = form_.fieldDateFormat;
    form_ = LoanForm{};
    form_.fieldDateFormat = dateFormat;
    totalsArray_.clear();
    // A freshly read document counts as unscheduled; documentDidOpen sets amortDone_ again when
    // rows were read.
    amortOK_ = false;
    amortDone_ = false;
    return true;
}

// A failed write or a changedElsewhere result leaves the document marked edited, so its changes
// are still reported as unsaved.
LoanDocument::SaveResult LoanDocument::saveToFile(const QString& path, OnChange onChange) {
    // The archive goes to the file as it is finished, its digest taken on the way.
    platform::KeyedArchiver archiver;
    encode(archiver);
    const SaveResult result = writeGuarded(path, archiver, onChange);
    if (result)
        markSaved();
    return result;
}

bool LoanDocument::readFromFile(const QString& path, QString* error) {
    // The loader is passed as a lambda, so readGuarded decides when it runs on the file's bytes.
    // On failure nothing here touches the changed state.
    if (!readGuarded(
            path, [this](QByteArrayView data, QString* e) { return loadDataRepresentation(data, e); }, error))
        return false;
    markSaved();
    return true;
}

// The order matters. The form is filled from the record before the preferences are applied, and
// the schedule is recomputed from row 0 before the labels and reports that read it. markSaved
// comes last because the recomputation marks the document changed.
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
    // For example, a "$" symbol and extra payments summing to 1250.5 give "Extra Payments:
    // $1250.50"; the float sum is promoted to double for %.2f.
    form_.extraPayments =
        platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(), sumExtraPayments());
    // For example, 360 rows give "360 Payments"; this counts the rows after the recomputation
    // above.
    form_.totalPayments = platform::format("%d Payments", static_cast<int>(items_.size()));
    updateAllReports();
    // Opening is not an edit, although recomputing the stored schedule counts as one.
    markSaved();
}

// --- Record and form ----------------------------------------------------------------------------

namespace {

// The number fields of the form and the record's entries that keep them, read and written in
// one way.
struct NumberLink {
    // Pointers to members let one table drive both directions: getSolverFields reads these pairs
    // one way and updateSolverFields the other.
    NumberField LoanForm::*field;
    Number SolverFields::*record;
};

// An entry added here is both saved with the record and restored to the form. Leaving one out
// drops that field from both directions.
const NumberLink kNumberLinks[] = {
    NumberLink{&LoanForm::buyPriceField, &SolverFields::buyPrice},
    NumberLink{&LoanForm::depositField, &SolverFields::deposit},
    NumberLink{&LoanForm::mortgageInsuranceField, &SolverFields::mortgageInsurance},
    NumberLink{&LoanForm::loanCostsField, &SolverFields::loanCosts},
    NumberLink{&LoanForm::interestRateField, &SolverFields::interestRate},
    NumberLink{&LoanForm::paymentField, &SolverFields::payment},
    NumberLink{&LoanForm::extraPaymentField, &SolverFields::extraPayment},
    NumberLink{&LoanForm::paymentsPerYearField, &SolverFields::paymentsPerYear},
    NumberLink{&LoanForm::periodField, &SolverFields::period},
    NumberLink{&LoanForm::principalField, &SolverFields::principal},
    NumberLink{&LoanForm::tpyicField, &SolverFields::tpyic},
    NumberLink{&LoanForm::appreciationField, &SolverFields::appreciation},
    NumberLink{&LoanForm::balloonPeriodField, &SolverFields::balloonPeriod},
    NumberLink{&LoanForm::balloonPaymentField, &SolverFields::balloonPayment},
    NumberLink{&LoanForm::futureValueField, &SolverFields::futureValue},
    NumberLink{&LoanForm::propertyTaxField, &SolverFields::annualPropertyTax},
    NumberLink{&LoanForm::propertyInsuranceField, &SolverFields::annualPropertyInsurance},
    NumberLink{&LoanForm::estPITIField, &SolverFields::estPITI},
    NumberLink{&LoanForm::pq_combinedIncomeField, &SolverFields::pq_combinedIncome},
    NumberLink{&LoanForm::pq_loansField, &SolverFields::pq_loans},
    NumberLink{&LoanForm::pq_creditCardsField, &SolverFields::pq_creditCards},
    NumberLink{&LoanForm::pq_linesOfCreditField, &SolverFields::pq_linesOfCredit},
    NumberLink{&LoanForm::pq_leasesField, &SolverFields::pq_leases},
    NumberLink{&LoanForm::pq_otherDebtsField, &SolverFields::pq_otherDebt},
    NumberLink{&LoanForm::pq_propertyTaxesField, &SolverFields::pq_propertyTaxes},
    NumberLink{&LoanForm::pq_heatingCostsField, &SolverFields::pq_heatingCosts},
    NumberLink{&LoanForm::pq_condoFeesField, &SolverFields::pq_condoFees},
    NumberLink{&LoanForm::pq_landLeaseField, &SolverFields::pq_landLease},
    NumberLink{&LoanForm::pq_loanRateField, &SolverFields::pq_loanRate},
    NumberLink{&LoanForm::pq_loanTermField, &SolverFields::pq_loanTerm},
    NumberLink{&LoanForm::pq_loanTPYICField, &SolverFields::pq_loanTPYIC},
    NumberLink{&LoanForm::pq_loanPPYField, &SolverFields::pq_loanPPY},
    NumberLink{&LoanForm::pq_gdsRatioField, &SolverFields::pq_gdsRatio},
    NumberLink{&LoanForm::pq_tdsRatioField, &SolverFields::pq_tdsRatio},
    NumberLink{&LoanForm::pq_maxGDSRatioField, &SolverFields::pq_maxGDSRatio},
    NumberLink{&LoanForm::pq_maxTDSRatioField, &SolverFields::pq_maxTDSRatio},
    NumberLink{&LoanForm::pq_maxGDSRPaymentField, &SolverFields::pq_maxGDSRPayment},
    NumberLink{&LoanForm::pq_maxTDSRPaymentField, &SolverFields::pq_maxTDSRPayment},
    NumberLink{&LoanForm::pq_maxMortgageField, &SolverFields::pq_maxMortgage},
    NumberLink{&LoanForm::pq_totalMonthlyDebtField, &SolverFields::pq_totalMonthlyDebt},
    NumberLink{&LoanForm::pq_totalMonthlyCostsField, &SolverFields::pq_totalMonthlyCosts},
};

// The working figures of the last calculation and the record's "g_" entries that keep them.
struct FigureLink {
    double LoanDocument::Figures::*figure;
    // The figures are plain doubles while the record keeps Numbers; an absent record value reads
    // back as 0.
    Number SolverFields::*record;
};

const FigureLink kFigureLinks[] = {
    FigureLink{&LoanDocument::Figures::p, &SolverFields::g_p},
    FigureLink{&LoanDocument::Figures::fv, &SolverFields::g_fv},
    FigureLink{&LoanDocument::Figures::payment, &SolverFields::g_payment},
    FigureLink{&LoanDocument::Figures::pmt, &SolverFields::g_pmt},
    FigureLink{&LoanDocument::Figures::epmt, &SolverFields::g_epmt},
    FigureLink{&LoanDocument::Figures::ir, &SolverFields::g_ir},
    FigureLink{&LoanDocument::Figures::n, &SolverFields::g_n},
    FigureLink{&LoanDocument::Figures::ppy, &SolverFields::g_ppy},
    FigureLink{&LoanDocument::Figures::tpyic, &SolverFields::g_tpyic},
    FigureLink{&LoanDocument::Figures::ear, &SolverFields::g_ear},
    FigureLink{&LoanDocument::Figures::irpp, &SolverFields::g_irpp},
    FigureLink{&LoanDocument::Figures::edr, &SolverFields::g_edr},
    FigureLink{&LoanDocument::Figures::tip, &SolverFields::g_tip},
    FigureLink{&LoanDocument::Figures::tipx, &SolverFields::g_tipx},
    FigureLink{&LoanDocument::Figures::otip, &SolverFields::g_otip},
    FigureLink{&LoanDocument::Figures::botip, &SolverFields::g_botip},
    FigureLink{&LoanDocument::Figures::bt, &SolverFields::g_bt},
    FigureLink{&LoanDocument::Figures::bp, &SolverFields::g_bp},
};

} // namespace

void LoanDocument::getSolverFields() {
    // s starts default-constructed, so any record entry not assigned below takes SolverFields'
    // default value instead of keeping the old record's.
    SolverFields s;
    const LoanForm& f = form_;
    for (const NumberLink& n : kNumberLinks)
        s.*n.record = (f.*n.field).value();
    for (const FigureLink& g : kFigureLinks)
        s.*g.record = figures_.*g.figure;
    s.depositPM = f.depositPM;
    s.startDate = f.startDateField;
    s.history = f.historyField;
    s.appreciationPM = f.appreciationPM;
    // rowPI is an int but the record keeps it as a double; updateSolverFields truncates it back.
    s.g_rowPI = static_cast<double>(figures_.rowPI);
    s.ld_Lender = f.ld_LenderField;
    s.ld_Asset = f.ld_AssetField;
    s.ld_Account = f.ld_AccountField;
    s.ld_Notes = f.ld_NotesField;
    s.reportImage = f.reportImageWell;
    // The record keeps these two check boxes as numbers: 1.0 when on, 0.0 when off.
    s.reportShowAccount = f.reportShowAccountButton ? 1.0 : 0.0;
    s.isBalloon = f.isBalloonButton ? 1.0 : 0.0;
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
    // Works on a copy of the record. When no record exists it uses a blank one without adding it
    // to solvers_.
    const SolverFields s =
        solvers_.empty() ? SolverFields::blankSolver(platform::CalendarDate(now())) : solvers_.front();
    LoanForm& f = form_;
    for (const NumberLink& n : kNumberLinks)
        f.*n.field = s.*n.record;
    selectByTitle(f.depositPM, s.depositPM, depositMenu);
    f.startDateField = s.startDate;
    if (f.startDateField)
        f.startDateField->setCalendarFormat(f.fieldDateFormat);
    selectByTitle(f.appreciationPM, s.appreciationPM, appreciationMenu);
    f.ld_LenderField = s.ld_Lender;
    f.ld_AssetField = s.ld_Asset;
    f.ld_AccountField = s.ld_Account;
    f.ld_NotesField = s.ld_Notes;
    f.reportImageWell = s.reportImage;
    // An absent flag reads as 0, which means off.
    f.reportShowAccountButton = s.reportShowAccount.value_or(0) != 0;
    f.isBalloonButton = s.isBalloon.value_or(0) != 0;
    // These refresh the dependent fields from the values just copied, so they must run after the
    // number fields are filled.
    updateYearsAndMonthsField();
    updatePpyPM();
    updateTpyicPM();
    // The stored history is appended to what the field already holds, not assigned. After
    // loadDataRepresentation resets the form the result equals the stored history, but calling
    // this twice without a reset repeats it.
    f.historyField += s.history;

    for (const FigureLink& g : kFigureLinks)
        figures_.*g.figure = (s.*g.record).value_or(0);
    // Truncates toward zero, so a stored 12.9 becomes row 12.
    figures_.rowPI = truncToInt(s.g_rowPI.value_or(0));

    updateExtraReportFields();
    updatePPYReportFields();
    // Emitted last, once the form, figures and report fields all match the record.
    Q_EMIT scheduleChanged();
}

} // namespace quillo
