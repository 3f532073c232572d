// MyDocument: the loan window. It joins the loan document's core (LoanDocument: terms,
// solver, schedule, reports, exports), the schedule and totals table models, the graph, the
// report pie charts (ZVPieChartView), the history drawer, the pre-qualification, totals and
// export sheets, and printing. Values move between the widgets and LoanDocument::form by the
// widgets' object names; every alert is a sheet of this window.
#pragma once

#include "loan/document/loandocument.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QDialog;
class QDockWidget;
class QPagedPaintDevice;

namespace Ui {
class MyDocument;
class MyDocumentPages;
class PreQualSheet;
class TotalsSheet;
class ExportPanel;
class HistoryDrawer;
} // namespace Ui

namespace quillo {

class AmortTableModel;
class TotalsTableModel;

class MyDocument : public QMainWindow {
    Q_OBJECT
public:
    // The window reads preferences, which must outlive it.
    explicit MyDocument(const Preferences& preferences, QWidget* parent = nullptr);
    ~MyDocument() override;

    LoanDocument& document() { return *doc_; }
    const QString& filePath() const { return filePath_; }

    // --- File ----------------------------------------------------------------------------------
    bool readFromFile(const QString& path, QString* error);
    bool save();
    bool saveAs();
    bool saveToPath(const QString& path);
    void revertDocumentToSaved();

    // --- Window <-> document -------------------------------------------------------------------
    void syncFromWidgets();
    void syncToWidgets();
    void refreshSchedule();
    void refreshReports();

    // --- Actions -------------------------------------------------------------------------------
    void calculate();
    void clearFields();
    void setDefaults();
    void clearHistory();
    void setBasicSolverFields(double principal, double period, double ppy, double payment, double interest,
                              double tpyic);
    void setCustomPreferenceFields();
    void selectFirstRowInAmortTable();
    void selectRowForTodaysDateInAmortTable();
    void selectLastRowInAmortTable();
    void sortByColumn(int section);
    void showPreQualSheet();
    void showTotalsSheet();
    void showExportPanel();
    void exportWithTag(int tag);
    void toggleHistoryDrawer();
    bool saveGraph();
    void clearAmortImage();

    // --- Printing ------------------------------------------------------------------------------
    void printSchedule(QPagedPaintDevice& device);
    void printTotals(QPagedPaintDevice& device);
    // name: "Extra", "PPY", "Principal" or "Interest".
    void printReport(QPagedPaintDevice& device, const QString& name);
    void printDocument();       // the schedule through the print dialog
    bool exportScheduleAsPDF(); // the schedule into a PDF file chosen in a save panel
    void printReportWithDialog(const QString& name);

    // Shows an alert as a sheet of this window with the given buttons; answers the button.
    int runSheetAlert(const QString& title, const QString& message, const QStringList& buttons = {"Close"});

    // The tabs past the first (the schedule, the reports, the graph, the loan's details) are
    // made when one of them is first shown, once there is a schedule to show on them, or when
    // asked for here (printing, saving the graph, a walk through every control).
    void buildPages();
    bool pagesBuilt() const { return pagesUi_ != nullptr; }

    // Made on first use.
    QDialog* totalsSheet();
    QDialog* preQualSheet();
    QDialog* exportPanel();
    QDockWidget* historyDrawer() const { return historyDrawer_; }
    AmortTableModel* amortModel() const { return amortModel_; }
    QList<QAction*> exportActions() const { return exportActions_; }

Q_SIGNALS:
    void documentClosed(MyDocument* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void connectFields();
    void connectPageFields();
    Ui::MyDocumentPages& pages() {
        buildPages();
        return *pagesUi_;
    }
    // Reads the widgets into the form, runs the action, writes the form back.
    template <class F>
    void act(F&& f);
    void updateTitle();
    void updateExportActions();
    void showAlert(const std::optional<Alert>& alert);
    QString displayName() const;
    struct PrintHeader makeHeader(const QString& title) const;

    std::unique_ptr<LoanDocument> doc_;
    std::unique_ptr<Ui::MyDocument> ui_;
    std::unique_ptr<Ui::MyDocumentPages> pagesUi_;
    std::unique_ptr<Ui::PreQualSheet> pqUi_;
    std::unique_ptr<Ui::TotalsSheet> totalsUi_;
    std::unique_ptr<Ui::ExportPanel> exportUi_;
    std::unique_ptr<Ui::HistoryDrawer> historyUi_;
    QDialog* preQualSheet_ = nullptr;
    QDialog* totalsSheet_ = nullptr;
    QDialog* exportPanel_ = nullptr;
    QDockWidget* historyDrawer_ = nullptr;
    AmortTableModel* amortModel_ = nullptr;
    TotalsTableModel* totalsModel_ = nullptr;
    QList<QAction*> exportActions_;
    QString filePath_;
    bool updating_ = false;
};

} // namespace quillo
