// LoanDocument: one loan. It owns the record (SolverFields), the schedule rows (AmortItem),
// the yearly totals, the working figures of the last calculation, the report values and the
// changed state, and it holds the values of the loan window (LoanForm). Every action of the
// loan window that can be stated without a widget is a member here; the window's controller
// copies the form into its widgets and back, shows the alerts that actions return and calls
// these members.
#pragma once

#include "finance/zvloanfunctions.h"
#include "loan/document/alert.h"
#include "loan/document/amortitem.h"
#include "loan/document/loanform.h"
#include "loan/document/loanreports.h"
#include "loan/document/localcalendar.h"
#include "loan/document/solverfields.h"
#include "platform/atomicfile.h"
#include "platform/filelock.h"
#include "platform/guardedfile.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

struct ExportFormat;
class Preferences;
// The file name extension and MIME type of loan documents.
inline constexpr const char* documentExtension = "quillo";
inline constexpr const char* documentMimeType = "application/x-quillo-loan";

class LoanDocument : public QObject, public platform::GuardedDocument {
    Q_OBJECT
public:
    // preferences (the values in force) must outlive the document.
    explicit LoanDocument(const Preferences& preferences, QObject* parent = nullptr);
    ~LoanDocument() override;

    const Preferences& preferences() const { return preferences_; }

    // --- State -------------------------------------------------------------------------------
    // The working figures of the last calculation, which the schedule and the reports are built
    // from: the principal p, future value fv, payment pmt (payment: the record's stored one),
    // extra payment epmt, rate ir, years n, payments and compounding periods a year ppy and
    // tpyic, the effective annual rate ear, the rate per payment irpp, the total interest tip
    // (the schedule's: tipx; without extra payments: otip; of a balloon loan: botip), the
    // balloon term bt and payment bp, and the row where principal first exceeds interest.
    struct Figures {
        double p = 0, fv = 0, payment = 0, pmt = 0, epmt = 0, ir = 0, n = 0, ppy = 0, tpyic = 0, ear = 0,
               irpp = 0, edr = 0, tip = 0, tipx = 0, otip = 0, botip = 0, bt = 0, bp = 0;
        int rowPI = 0;
    };

    // The values of the loan window's fields. The window (or a command) fills them through
    // editForm() before it calls an action, which reads them and writes its results back.
    const LoanForm& form() const { return form_; }
    LoanForm& editForm() { return form_; }
    const std::vector<SolverFields>& solvers() const { return solvers_; } // exactly one record
    const std::vector<AmortItem>& items() const { return items_; }        // the schedule's rows
    const std::vector<TotalsItem>& totalsArray() const { return totalsArray_; }
    const LoanReports& reports() const { return reports_; }
    const Figures& figures() const { return figures_; }
    // Whether accepted terms wait for doamortization() to build their schedule, and whether the
    // document has a schedule (built by a calculation, or read with its file).
    bool amortOK() const { return amortOK_; }
    bool amortDone() const { return amortDone_; }
    // Takes figures as a calculation would leave them, without solving: the schedule is then
    // built from them by populateItems(), as for terms the solver would refuse.
    void setFigures(const Figures& figures) { figures_ = figures; }

    SolverFields& solver();
    const SolverFields& solver() const;

    const zv::ZVLoanFunctions& converter() const { return converter_; }

    // "Now": the services' clock unless a moment was set (the command line's --today).
    QDateTime now() const;
    void setNow(std::optional<QDateTime> moment) { now_ = std::move(moment); }

    // --- Changed state -----------------------------------------------------------------------
    bool isDocumentEdited() const { return edited_; }
    void markChanged();
    void markSaved();

    // --- File (keyed archive with the root keys "Items" and "Solver") -------------------------
    QByteArray dataRepresentation();
    // All or nothing: a file that cannot be read leaves the document as it was.
    bool loadDataRepresentation(QByteArrayView data, QString* error);
    // Saving holds the file's lock (platform::FileLock) while it writes. A file that another
    // program changed since this document read or wrote it is not overwritten unless asked
    // for: the result then says changedElsewhere, and the file is left as it is.
    SaveResult saveToFile(const QString& path, OnChange onChange = OnChange::Keep);
    bool readFromFile(const QString& path, QString* error);
    // What opening a document does once it has been read: fill the form, apply the
    // preferences, recompute a stored schedule (keeping its extra and skipped payments), the
    // labels and the reports.
    void documentDidOpen();

    // --- Record and form ---------------------------------------------------------------------
    void getSolverFields();
    void updateSolverFields();

    // --- Solver ------------------------------------------------------------------------------
    // The Calculate action. Answers the alert to show when the terms are refused.
    std::optional<Alert> calculate();
    void doamortization();
    void ppyPMChanged();
    void tpyicPMChanged();
    void updatePpyPM();
    void updateTpyicPM();
    enum class Sender { Other, TpyicField, PaymentsPerYearField };
    void textFieldChanged(Sender sender);
    void textDidChange() { markChanged(); }
    void periodFieldChanged() { updateYearsAndMonthsField(); }
    void updateYearsAndMonthsField();
    void balloonPeriodFieldChanged();
    void clearfields();
    void clearHistory();
    // Fills the basic terms of a new document, as the loan comparison does when it opens a
    // compared loan.
    void setBasicSolverFields(double principal, double period, double ppy, double payment, double interest,
                              double tpyic);

    // --- Preferences -------------------------------------------------------------------------
    void setdefaults();
    void setCustomPreferenceFields();

    // --- Schedule ----------------------------------------------------------------------------
    void populateItems();
    void populateItemsAfterExtraPayment(int row = 0);
    void recalculate_tipx();
    float sumExtraPayments() const;
    int sumExtraPaymentsMade() const;
    int sumSkippedPayments() const;
    int getTodaysAmortItemNumber() const;
    double getPrincipalPmtForToday() const;
    double getBalanceForToday() const;
    double getMaxEquity() const;
    // A cell of the schedule edited: the extra amount or the skip mark of a row.
    void setExtraForRow(int row, double extra);
    void setSkipPaymentForRow(int row, bool skip);
    // A click on a column header. Sorts ascending when the column differs from the last one
    // clicked; answers whether it sorted.
    bool sortByColumn(const QString& identifier);
    const QString& lastSortColumn() const { return lastSortColumn_; }
    void totalsButtonPressed(); // fills totalsArray

    // --- Reports -----------------------------------------------------------------------------
    void updateInterestReportFields();
    void updatePrincipalReportFields();
    void updateExtraReportFields();
    void updatePPYReportFields();
    void updateAllReports();

    // What the reports read from the rows, gathered in one pass over them (in list order, as
    // the single sums above add).
    struct ScheduleSummary {
        double interest = 0; // the rows' interest, each in single precision (figures().tipx)
        float extraPayments = 0;
        int extraPaymentsMade = 0;
        int skippedPayments = 0;
        double maxEquity = 0;
    };
    ScheduleSummary summarizeSchedule() const;
    void clearAndRebuildPieChartA();
    void clearAndRebuildPieChartB();
    void clearAndRebuildPieChartC();

    // --- Export ------------------------------------------------------------------------------
    QString csvText(const QString& lineEnd, const QString& delimiter) const;
    platform::ArchiveValue makeDictFromAmortItem(const AmortItem& item) const;
    platform::ArchiveValue xmlExportRoot() const;
    std::string xmlExportText() const;
    bool validateExportMenuItem() const { return amortDone_; }
    // The schedule in one of the export forms (exportformats.h).
    QByteArray exportData(const ExportFormat& format) const;
    // The export command of the panel and the menu (tag of exportFormats): asks for a file
    // through the platform's save panel and writes it atomically. Cancelling writes nothing and
    // answers ok; a failed write answers the reason.
    platform::WriteResult exportButtonPressed(int tag);

    // --- Purchase, insurance and pre-qualification -------------------------------------------
    void buyPriceFieldChanged();
    void depositFieldChanged();
    void depositPMChanged();
    void mortgageInsuranceFieldChanged();
    void insuranceCalculateButtonChanged();
    float calculateInsuranceFromRange() const;
    void loanCostsFieldChanged();
    void propertyTaxFieldChanged();
    void propertyInsuranceFieldChanged();
    void preqFieldChanged();
    std::optional<Alert> preqTransfer();

Q_SIGNALS:
    void documentEditedChanged(bool edited);
    void scheduleChanged();
    void reportsChanged();

private:
    // The document's rows and solver fields coded into an archive, which then gives its bytes.
    void encode(platform::KeyedArchiver& archiver);

    void buildSchedule(bool fresh);
    // What a recomputed schedule's rows follow from besides the rows' own marks: while these
    // stay the same, the rows before the first one edited since come out as they are.
    struct ScheduleInputs {
        double p = 0, irpp = 0, pmt = 0, ppy = 0, n = 0, base = 0, rate = 0, stopLevel = 0;
        int mode = 0;
        std::optional<qint64> start;
        const LocalCalendar* calendar = nullptr;
        bool same(const ScheduleInputs& o) const;
    };
    void rowEdited(size_t row);
    void updateAllReports(const ScheduleSummary& summary);
    void updateInterestReportFields(size_t todayRow);
    void updatePrincipalReportFields(const ScheduleSummary& summary, size_t todayRow);
    // The first row dated now or later (the number of rows when there is none), which the
    // "for today" figures read; the reports ask the clock once for all of them.
    size_t rowFromNow() const;
    int todaysAmortItemNumber(size_t todayRow) const;
    double principalPmtAt(size_t todayRow) const;
    double balanceAt(size_t todayRow) const;
    void updateExtraReportFields(const ScheduleSummary& summary);
    void recomputePrincipal();
    void recomputePITI();
    double propertyValue(double base, double rate, int mode, int row) const;
    int appreciationMode(bool forceKnown);
    platform::CalendarDate fieldToday() const;
    LocalCalendar& calendar() const;

    const Preferences& preferences_;
    LoanForm form_;
    std::vector<SolverFields> solvers_;
    std::vector<AmortItem> items_;
    std::vector<TotalsItem> totalsArray_;
    LoanReports reports_;
    Figures figures_;
    bool amortOK_ = false;
    bool amortDone_ = false;

    zv::ZVLoanFunctions converter_;
    std::optional<QDateTime> now_;
    bool edited_ = false;
    QString lastSortColumn_;
    mutable std::unique_ptr<LocalCalendar> calendar_;
    // The inputs of the last recomputation, while its rows stand in payment order as it left
    // them but for the rows edited since, the first of which is editedFrom_.
    std::optional<ScheduleInputs> recomputedWith_;
    size_t editedFrom_ = SIZE_MAX;
    // The file this document last read or wrote, and a digest of its bytes then.
    // The payments-per-year report's three terms and the figures they were solved for.
    std::optional<std::pair<std::array<float, 6>, std::array<float, 3>>> ppyTerms_;
};

} // namespace quillo
