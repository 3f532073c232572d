/*
 * Projects a loan against an investment made with its proceeds, period by period. calculate solves
 * the loan's one blank term, writes it back and checks the four investment inputs. It then builds
 * one ILCalcPeriod per payment holding the loan balance, the investment value and their
 * difference, plus three series of the same numbers. ILCalcPeriodTableModel shows those periods as
 * a four-column Qt table by reading the core through objectValue, and it holds a reference to the
 * core.
 */
#include "loan/calculators/ilcalccore.h"

#include "finance/zvloansolver.h"
#include "loan/document/calculation.h"
#include "loan/document/numberfield.h"

#include <cmath>

namespace quillo {

QStringList ILCalcPeriod::keys() {
    // The order of these keys is the table's column order and matches the titles in headerData.
    return {QStringLiteral("period"), QStringLiteral("loanBalance"), QStringLiteral("investmentBalance"),
            QStringLiteral("netBalance")};
}

double ILCalcPeriod::valueForKey(const QString& key) const {
    if (key == QLatin1String("period"))
        return period_;
    if (key == QLatin1String("loanBalance"))
        return loanBalance_;
    if (key == QLatin1String("investmentBalance"))
        return investmentBalance_;
    if (key == QLatin1String("netBalance"))
        return netBalance_;
    // An unknown key reads as 0.
    return 0;
}

ILCalcCore::ILCalcCore() {
    fields_.add(QStringLiteral("lAmountField"), NumberFormat::Money);
    fields_.add(QStringLiteral("lPeriodField"), NumberFormat::Years);
    fields_.add(QStringLiteral("lPPYField"), NumberFormat::Count);
    fields_.add(QStringLiteral("lPaymentField"), NumberFormat::Money);
    fields_.add(QStringLiteral("lInterestField"), NumberFormat::Rate);
    fields_.add(QStringLiteral("lTPYICField"), NumberFormat::Count);
    fields_.add(QStringLiteral("iAmountField"), NumberFormat::Money);
    fields_.add(QStringLiteral("iReturnField"), NumberFormat::Rate);
    fields_.add(QStringLiteral("iReinvestField"), NumberFormat::Rate);
    fields_.add(QStringLiteral("iTPYICField"), NumberFormat::Count);
}

double ILCalcCore::objectValue(const QString& columnIdentifier, int row) const {
    // Rows outside the calculated periods read as 0.
    if (row < 0 || row >= numberOfRowsInTableView())
        return 0;
    return periods_[static_cast<std::size_t>(row)].valueForKey(columnIdentifier);
}

namespace {
struct LoanTerms {
    double P, Y, N, A, R, T;
};
} // namespace

ActionResult ILCalcCore::calculate() {
    ActionResult result;
    auto value = [&](const char* name) { return fields_[QLatin1String(name)].doubleValue(); };
    LoanTerms t{value("lAmountField"),  value("lPeriodField"),   value("lPPYField"),
                value("lPaymentField"), value("lInterestField"), value("lTPYICField")};
    const double V = value("iAmountField"), r = value("iReturnField"), s = value("iReinvestField"),
                 m = value("iTPYICField");

    // The one blank loan term is solved as the loan comparison solves it. The field shows the
    // solved value in single precision; the periods below use it in full.
    const zv::LoanSolution solved = zv::solveLoan(calculator_, {t.P, t.Y, t.N, t.A, t.R, t.T});
    result.alert = loanRefusalAlert(solved, QStringLiteral("One loan field must be 0 or blank."));
    if (result.alert)
        return result;
    static const char* const fieldOf[] = {"lAmountField", "lPeriodField", "lPaymentField", "lInterestField"};
    // The solved term is written back before the investment inputs are checked, so it stays in its
    // field even when that check then stops the calculation.
    fields_[QLatin1String(fieldOf[static_cast<int>(solved.unknown)])].setFloat(
        static_cast<float>(solved.value));
    // From here on, the solved terms replace the typed ones in full precision.
    t = {solved.terms.principal, solved.terms.years,       solved.terms.ppy,
         solved.terms.payment,   solved.terms.ratePercent, solved.terms.tpyic};

    if (!(V > 0 && r > 0 && s > 0 && m > 0)) {
        result.alert =
            Alert{alerts::oops, QStringLiteral("All investment fields must have a value greater than zero.")};
        return result;
    }

    periods_.clear();
    // The nominal rate with its compounding gives an effective annual rate, which is then turned
    // into a rate per payment.
    const double ear = calculator_.effectiveAnnualRate(t.T, t.R / 100);
    const double i = calculator_.interestRatePerPayment(ear, t.N);
    const double count = std::trunc(t.Y * t.N);
    // Periods are whole payments capped at maxPeriods, and zero, negative or NaN counts give none.
    // Ten years at 12 a year gives 120.
    const long long n = !(count > 0)                              ? 0
                        : count > static_cast<double>(maxPeriods) ? maxPeriods
                                                                  : static_cast<long long>(count);
    std::vector<double> loan, investment, net;
    double balance = t.P;
    for (long long k = 1; k <= n; ++k) {
        // Interest accrues, then the payment comes off, and the balance is floored at 0 once the
        // loan is paid.
        balance = balance * (1 + i) - t.A;
        if (balance < 0)
            balance = 0;
        const double value =
            calculator_.calculateInvestmentFutureValue(m, r, V, s, static_cast<double>(k) / t.N);
        periods_.emplace_back(static_cast<int>(k), balance, value, value - balance);
        loan.push_back(balance);
        investment.push_back(value);
        net.push_back(value - balance);
    }
    // The three series are rebuilt on each run, in the order loan, investment, net.
    lines_.clear();
    lines_.push_back({QStringLiteral("Loan"), std::move(loan), 0.235, 0.337, 0.255, 0.6});
    lines_.push_back({QStringLiteral("Investment"), std::move(investment), 0.192, 0.227, 0.239, 0.6});
    lines_.push_back({QStringLiteral("Net"), std::move(net), 0.329, 0.267, 0.267, 0.6});
    return result;
}

void ILCalcCore::clearFields() {
    for (const QString& name : fields_.names())
        fields_[name].clear();
    // Clearing also empties the table rows and the series.
    periods_.clear();
    lines_.clear();
}

ActionResult ILCalcCore::showExample() {
    clearFields();
    // lPaymentField stays blank after the clear, so the payment is the loan term that gets solved.
    const std::pair<const char*, float> example[] = {
        {"lAmountField", 100000}, {"lPeriodField", 10},    {"lPPYField", 12},
        {"lInterestField", 9},    {"lTPYICField", 12},     {"iAmountField", 100000},
        {"iReturnField", 12},     {"iReinvestField", 100}, {"iTPYICField", 12},
    };
    for (const auto& [name, value] : example)
        fields_[QLatin1String(name)].setFloat(value);
    return calculate();
}

ILCalcPeriodTableModel::ILCalcPeriodTableModel(const ILCalcCore& core, QObject* parent)
    : QAbstractTableModel(parent), core_(core) {}

int ILCalcPeriodTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : core_.numberOfRowsInTableView();
}

int ILCalcPeriodTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ILCalcPeriod::keys().size());
}

QVariant ILCalcPeriodTableModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes yield an empty variant.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const QString key = ILCalcPeriod::keys().at(index.column());
    const double v = core_.objectValue(key, index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Amounts as the loan schedule shows them.
        return index.column() == 0 ? QVariant(static_cast<int>(v))
                                   : QVariant(formatNumber(v, NumberFormat::Money));
    case Qt::EditRole:
        return index.column() == 0 ? QVariant(static_cast<int>(v)) : QVariant(v);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ILCalcPeriodTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    static const char* const titles[] = {"Period", "Loan Balance", "Investment Value", "Net"};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(titles[section]);
    // identifierRole returns the key that objectValue expects, so a column can be mapped back to
    // its data.
    if (role == identifierRole)
        return ILCalcPeriod::keys().at(section);
    return {};
}

void ILCalcPeriodTableModel::reload() {
    // Views re-read every row from the core only after this reset, so it must follow each change
    // to the core's results.
    beginResetModel();
    endResetModel();
}

} // namespace quillo
