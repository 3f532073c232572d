/*
 * Holds a loan document's archived record and moves it through a keyed archive. A single static
 * key table lists every stored field with its name, kind and member pointer. Encoding, decoding,
 * equality and the text form all walk that table in the same order, so adding a field means adding
 * one entry. The type is registered with the archive under the name "SolverFields". A blank record
 * has an empty value for any number not listed for zeroing.
 */
#include "loan/document/solverfields.h"

#include "loan/document/archivednumber.h"
#include "loan/document/programicon.h"
#include "platform/cformat.h"
#include "platform/services.h"

#include <charconv>
#include <cmath>

namespace quillo {

namespace {

const platform::RegisterArchivable<SolverFields> registered("SolverFields");

// A value of any other type, including a missing key, reads as an empty string.
QString stringFromArchive(const platform::ArchiveValue& v) {
    if (v.type() != platform::ArchiveValue::Type::String)
        return {};
    return QString::fromStdString(v.toString());
}

} // namespace

std::optional<platform::CalendarDate> dateFromArchive(const platform::ArchiveValue& v) {
    if (v.type() != platform::ArchiveValue::Type::Date)
        return std::nullopt;
    // A missing or non-date value, a non-finite offset, or one beyond the bound gives no date
    // rather than an unrepresentable one.
    const double s = v.toDate().secondsSince2001;
    // About 10000 years either way of the reference date.
    if (!std::isfinite(s) || std::fabs(s) > 3.2e11)
        return std::nullopt;
    return platform::CalendarDate::fromSecondsSince2001(s);
}

// No date is written as an empty archive value, which `dateFromArchive` reads back as no date.
platform::ArchiveValue dateToArchive(const std::optional<platform::CalendarDate>& d) {
    if (!d)
        return {};
    return platform::ArchiveValue(platform::ArchiveDate{d->secondsSince2001()});
}

// The start date is set to `now` and the report image to the program icon. All `g_` figures and
// every `pq_` number found by key prefix are set to 0; the other numbers stay empty.
SolverFields SolverFields::blankSolver(const platform::CalendarDate& now) {
    SolverFields s;
    s.startDate = now;
    s.reportImage = programIconPng();
    for (Number SolverFields::*f :
         {&SolverFields::g_p, &SolverFields::g_fv, &SolverFields::g_payment, &SolverFields::g_pmt,
          &SolverFields::g_epmt, &SolverFields::g_ir, &SolverFields::g_n, &SolverFields::g_ppy,
          &SolverFields::g_tpyic, &SolverFields::g_ear, &SolverFields::g_irpp, &SolverFields::g_edr,
          &SolverFields::g_tip, &SolverFields::g_tipx, &SolverFields::g_otip, &SolverFields::g_botip,
          &SolverFields::g_bt, &SolverFields::g_bp})
        s.*f = 0.0;
    for (const Key& k : keys())
        if (k.number && QByteArray(k.name).startsWith("pq_"))
            s.*(k.number) = 0.0;
    return s;
}

SolverFields SolverFields::blankSolver() {
    return blankSolver(platform::CalendarDate(platform::Services::clock().now()));
}

// Built on first use and shared afterwards. The table order is the order fields are written and
// compared. Date and Image entries carry no member pointer because they always mean `startDate`
// and `reportImage`.
const std::vector<SolverFields::Key>& SolverFields::keys() {
    using S = SolverFields;
    auto num = [](const char* n, Number S::*m) { return Key{n, Kind::Number, m, nullptr}; };
    auto str = [](const char* n, QString S::*m) { return Key{n, Kind::String, nullptr, m}; };
    static const std::vector<Key> table = {
        num("buyPrice", &S::buyPrice),
        num("deposit", &S::deposit),
        str("depositPM", &S::depositPM),
        num("mortgageInsurance", &S::mortgageInsurance),
        num("loanCosts", &S::loanCosts),
        num("interestRate", &S::interestRate),
        num("payment", &S::payment),
        num("extraPayment", &S::extraPayment),
        num("paymentsPerYear", &S::paymentsPerYear),
        num("period", &S::period),
        num("principal", &S::principal),
        Key{"startDate", Kind::Date},
        num("tpyic", &S::tpyic),
        str("history", &S::history),
        num("appreciation", &S::appreciation),
        str("appreciationPM", &S::appreciationPM),
        num("g_p", &S::g_p),
        num("g_fv", &S::g_fv),
        num("g_payment", &S::g_payment),
        num("g_pmt", &S::g_pmt),
        num("g_epmt", &S::g_epmt),
        num("g_ir", &S::g_ir),
        num("g_n", &S::g_n),
        num("g_ppy", &S::g_ppy),
        num("g_tpyic", &S::g_tpyic),
        num("g_ear", &S::g_ear),
        num("g_irpp", &S::g_irpp),
        num("g_edr", &S::g_edr),
        num("g_tip", &S::g_tip),
        num("g_tipx", &S::g_tipx),
        num("g_otip", &S::g_otip),
        num("g_botip", &S::g_botip),
        num("g_bt", &S::g_bt),
        num("g_bp", &S::g_bp),
        Key{"g_rowPI", Kind::Integer, &S::g_rowPI, nullptr},
        str("ld_Lender", &S::ld_Lender),
        str("ld_Asset", &S::ld_Asset),
        str("ld_Account", &S::ld_Account),
        str("ld_Notes", &S::ld_Notes),
        Key{"reportImage", Kind::Image},
        num("reportShowAccount", &S::reportShowAccount),
        num("isBalloon", &S::isBalloon),
        num("balloonPeriod", &S::balloonPeriod),
        num("balloonPayment", &S::balloonPayment),
        num("futureValue", &S::futureValue),
        num("annualPropertyTax", &S::annualPropertyTax),
        num("annualPropertyInsurance", &S::annualPropertyInsurance),
        num("estPITI", &S::estPITI),
        num("pq_combinedIncome", &S::pq_combinedIncome),
        num("pq_loans", &S::pq_loans),
        num("pq_creditCards", &S::pq_creditCards),
        num("pq_linesOfCredit", &S::pq_linesOfCredit),
        num("pq_leases", &S::pq_leases),
        num("pq_otherDebt", &S::pq_otherDebt),
        num("pq_propertyTaxes", &S::pq_propertyTaxes),
        num("pq_heatingCosts", &S::pq_heatingCosts),
        num("pq_condoFees", &S::pq_condoFees),
        num("pq_landLease", &S::pq_landLease),
        num("pq_loanRate", &S::pq_loanRate),
        num("pq_loanTerm", &S::pq_loanTerm),
        num("pq_loanTPYIC", &S::pq_loanTPYIC),
        num("pq_loanPPY", &S::pq_loanPPY),
        num("pq_gdsRatio", &S::pq_gdsRatio),
        num("pq_tdsRatio", &S::pq_tdsRatio),
        num("pq_maxGDSRatio", &S::pq_maxGDSRatio),
        num("pq_maxTDSRatio", &S::pq_maxTDSRatio),
        num("pq_maxGDSRPayment", &S::pq_maxGDSRPayment),
        num("pq_maxTDSRPayment", &S::pq_maxTDSRPayment),
        num("pq_maxMortgage", &S::pq_maxMortgage),
        num("pq_totalMonthlyDebt", &S::pq_totalMonthlyDebt),
        num("pq_totalMonthlyCosts", &S::pq_totalMonthlyCosts),
    };
    return table;
}

QString SolverFields::textForKey(const Key& key) const {
    switch (key.kind) {
    case Kind::Number:
    case Kind::Integer: {
        const Number& n = this->*(key.number);
        // An empty number shows as an empty string, not as 0.
        if (!n)
            return {};
        // Integer keys are clamped into the 64-bit range and truncated, so 3.7 shows "3". A
        // non-finite integer falls through to plain-number text.
        if (key.kind == Kind::Integer && std::isfinite(*n))
            return QString::number(static_cast<qlonglong>(std::trunc(std::clamp(*n, -9.2e18, 9.2e18))));
        return platform::plainNumber(*n);
    }
    case Kind::String: {
        QString s = this->*(key.string);
        // Backslashes are doubled first, so a literal backslash followed by "n" becomes three
        // characters and stays distinct from an escaped newline.
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        return s;
    }
    case Kind::Date:
        return startDate ? startDate->toString(QStringLiteral("%Y-%m-%d %H:%M:%S %z")) : QString();
    case Kind::Image:
        // Only the image's size is shown, never its bytes.
        return reportImage ? QStringLiteral("%1 bytes").arg(reportImage->size()) : QString();
    }
    return {};
}

void SolverFields::encodeWithCoder(platform::KeyedArchiver& coder) const {
    for (const Key& k : keys()) {
        switch (k.kind) {
        // An empty number is written as an empty value, so it reads back as empty rather than 0.
        case Kind::Number:
            coder.encodeObject(k.name, (this->*(k.number)) ? platform::ArchiveValue(*(this->*(k.number)))
                                                           : platform::ArchiveValue());
            break;
        case Kind::Integer: {
            const Number& n = this->*(k.number);
            // A non-finite integer is written as 0; a finite one is clamped and truncated as in
            // `textForKey`.
            coder.encodeObject(k.name, n ? platform::ArchiveValue(static_cast<std::int64_t>(std::trunc(
                                               std::isfinite(*n) ? std::clamp(*n, -9.2e18, 9.2e18) : 0.0)))
                                         : platform::ArchiveValue());
            break;
        }
        case Kind::String:
            // Strings are always written, even when empty.
            coder.encodeObject(k.name, platform::ArchiveValue((this->*(k.string)).toStdString()));
            break;
        case Kind::Date:
            coder.encodeObject(k.name, dateToArchive(startDate));
            break;
        case Kind::Image:
            coder.encodeObject(k.name, reportImage ? platform::ArchiveValue::fromData(*reportImage)
                                                   : platform::ArchiveValue());
            break;
        }
    }
}

void SolverFields::initWithCoder(platform::KeyedUnarchiver& coder) {
    for (const Key& k : keys()) {
        // An older file without one of the later keys opens with that field blank.
        const platform::ArchiveValue v = coder.decodeObject(k.name);
        switch (k.kind) {
        case Kind::Number:
        case Kind::Integer:
            // Both kinds go through `archivedNumber`, so an integer key reads back as a number.
            this->*(k.number) = archivedNumber(v);
            break;
        case Kind::String:
            this->*(k.string) = stringFromArchive(v);
            break;
        case Kind::Date:
            startDate = dateFromArchive(v);
            break;
        case Kind::Image:
            // Only a data value restores the image; anything else, including a missing key, leaves
            // no image.
            if (v.type() == platform::ArchiveValue::Type::Data)
                reportImage = v.toData();
            else
                reportImage.reset();
            break;
        }
    }
}

// Two records are equal when every keyed field matches. Two empty numbers compare equal, and two
// missing start dates compare equal.
bool SolverFields::operator==(const SolverFields& o) const {
    for (const Key& k : keys()) {
        switch (k.kind) {
        case Kind::Number:
        case Kind::Integer:
            if (this->*(k.number) != o.*(k.number))
                return false;
            break;
        case Kind::String:
            if (this->*(k.string) != o.*(k.string))
                return false;
            break;
        case Kind::Date:
            if (startDate.has_value() != o.startDate.has_value() ||
                (startDate && !(*startDate == *o.startDate)))
                return false;
            break;
        case Kind::Image:
            if (reportImage != o.reportImage)
                return false;
            break;
        }
    }
    return true;
}

} // namespace quillo
