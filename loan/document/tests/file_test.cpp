/*
 * Tests saving and opening loan documents. It covers the blank record, round trips through files
 * and through raw data, and the refusal of data that is not a loan archive. It also covers
 * archives written by other programs, including their decimal number objects, and the save guard
 * that keeps another program's changes or a locked file intact. A round trip is
 * saveToFile/readFromFile or dataRepresentation/loadDataRepresentation. Then documentDidOpen fills
 * the window's form and rebuilds the schedule from the stored rows and their marks.
 */
#include "loan/document/programicon.h"
#include "loan/document/tests/fixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace quillo::test {
namespace {

class FileTest : public DocumentTest {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(FileTest, BlankRecord) {
    // Loan inputs start empty. The calculated figures and the pre-qualification fields start at 0,
    // except g_rowPI, which stays empty.
    const SolverFields s = SolverFields::blankSolver(day(2024, 1, 15));
    EXPECT_EQ(SolverFields::keys().size(), 71u);
    EXPECT_FALSE(s.principal.has_value());
    EXPECT_FALSE(s.buyPrice.has_value());
    EXPECT_EQ(s.g_p, 0.0);
    EXPECT_EQ(s.g_bp, 0.0);
    EXPECT_EQ(s.pq_maxMortgage, 0.0);
    EXPECT_FALSE(s.g_rowPI.has_value());
    EXPECT_TRUE(s.history.isEmpty());
    EXPECT_EQ(*s.startDate, day(2024, 1, 15));
    // The report logo is the program's icon, as a PNG.
    ASSERT_TRUE(s.reportImage.has_value());
    EXPECT_EQ(*s.reportImage, programIconPng());
    // The first eight bytes must be the standard PNG signature.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.reportImage->data()), 8),
              QByteArray("\x89PNG\r\n\x1a\n", 8));
    // Read back by Qt's own reader, every pixel is the drawn icon's.
    const QImage read = QImage::fromData(QByteArray(reinterpret_cast<const char*>(s.reportImage->data()),
                                                    static_cast<qsizetype>(s.reportImage->size())),
                                         "PNG");
    ASSERT_FALSE(read.isNull());
    // Both images are converted to RGBA8888, so the comparison is of pixels rather than of the
    // stored format; the icon is drawn at 128 pixels.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGBA8888),
              programIcon(128).convertToFormat(QImage::Format_RGBA8888));
}

TEST_F(FileTest, NewDocumentRoundTrip) {
    ASSERT_TRUE(doc->saveToFile(path("new.quillo")));
    LoanDocument opened(prefs);
    QString error;
    ASSERT_TRUE(opened.readFromFile(path("new.quillo"), &error)) << error.toStdString();
    opened.documentDidOpen();
    // A blank record reopens with empty fields, no schedule, no amortization done and no unsaved
    // edits.
    EXPECT_TRUE(opened.form().principalField.isEmpty());
    EXPECT_TRUE(opened.form().paymentField.isEmpty());
    EXPECT_TRUE(opened.items().empty());
    EXPECT_FALSE(opened.amortDone());
    EXPECT_FALSE(opened.isDocumentEdited());
    // The start date field holds what the record held: the new document's start date.
    EXPECT_EQ(opened.solver().startDate, doc->solver().startDate);
    EXPECT_EQ(opened.form().startDateField, doc->form().startDateField);
    // A new loan saved as it is keeps the icon as its logo.
    EXPECT_EQ(opened.form().reportImageWell, programIconPng());
}

TEST_F(FileTest, CalculatedDocumentRoundTripKeepsMarksAndFigures) {
    solveStandardLoan();
    LoanDocument::Figures figures = doc->figures();
    // Changing the stored payment figure to a value no calculation would give shows that opening
    // reads the figure back instead of recomputing it.
    figures.payment = 42.5; // never recomputed, kept as it is
    doc->setFigures(figures);
    doc->editForm().ld_LenderField = QStringLiteral("Lender Ω");
    doc->editForm().reportImageWell = platform::Bytes{0x89, 'P', 'N', 'G'};
    doc->editForm().ld_NotesField = QStringLiteral("first line\nsecond line");
    doc->editForm().pq_condoFeesField = 150;
    doc->editForm().pq_loanTPYICField = 2;
    doc->editForm().propertyTaxField = 1200;
    doc->editForm().depositPM = QStringLiteral("15%");
    doc->editForm().reportShowAccountButton = true;
    // One extra payment on row 3 and one skipped payment on row 7 give the sums of 1 and 1 checked
    // after opening.
    doc->setExtraForRow(3, 250);
    doc->setSkipPaymentForRow(7, true);
    doc->sortByColumn(QStringLiteral("balance")); // the file keeps the sorted order
    const std::vector<AmortItem> rows = doc->items();
    ASSERT_TRUE(doc->saveToFile(path("loan.quillo")));
    EXPECT_FALSE(doc->isDocumentEdited());

    LoanDocument opened(prefs);
    ASSERT_TRUE(opened.readFromFile(path("loan.quillo"), nullptr));
    // The rows read back equal the saved ones, in their sorted order, before documentDidOpen
    // rebuilds anything.
    EXPECT_EQ(opened.items(), rows);
    EXPECT_EQ(opened.solver(), doc->solver());
    EXPECT_EQ(opened.solver().g_payment, 42.5);
    EXPECT_EQ(opened.solver().g_rowPI, doc->figures().rowPI);

    opened.documentDidOpen();
    EXPECT_EQ(opened.figures().payment, 42.5);
    EXPECT_EQ(opened.form().ld_LenderField, QStringLiteral("Lender Ω"));
    EXPECT_TRUE(opened.amortDone());
    EXPECT_EQ(opened.sumSkippedPayments(), 1);
    EXPECT_EQ(opened.sumExtraPaymentsMade(), 1);
    EXPECT_EQ(opened.form().extraPayments, QStringLiteral("Extra Payments: $250.00"));
    EXPECT_EQ(opened.form().totalPayments, QStringLiteral("%1 Payments").arg(opened.items().size()));
    EXPECT_EQ(opened.form().historyField, doc->form().historyField);
    // Every field survives the trip from the record into the window and back.
    opened.getSolverFields();
    for (const SolverFields::Key& k : SolverFields::keys())
        EXPECT_EQ(opened.solver().textForKey(k), doc->solver().textForKey(k)) << k.name;
}

// The rows keep their extra and skip marks. Replaying them in their stored order must reproduce
// every balance exactly, not merely closely.
TEST_F(FileTest, RecomputingStoredRowsInOrderGivesTheSameSchedule) {
    solveStandardLoan();
    doc->setExtraForRow(3, 250);
    doc->setSkipPaymentForRow(7, true);
    const std::vector<AmortItem> rows = doc->items();
    const QByteArray data = doc->dataRepresentation();
    LoanDocument opened(prefs);
    ASSERT_TRUE(opened.loadDataRepresentation(data, nullptr));
    opened.documentDidOpen();
    ASSERT_EQ(opened.items().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(opened.items()[i].balance, rows[i].balance) << i;
}

TEST_F(FileTest, NotAKeyedArchive) {
    // The cases are empty data, plain text, a binary property-list header followed by junk, and an
    // XML property list whose root is an array. All four are refused with the same message.
    const QByteArray cases[] = {QByteArray(), QByteArray("hello, world"), QByteArray("bplist00garbage"),
                                QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")};
    for (const QByteArray& data : cases) {
        QString error;
        EXPECT_FALSE(doc->loadDataRepresentation(data, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("The file is not a Quillo loan document")))
            << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(doc->readFromFile(path("missing.quillo"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FileTest, AbsentKeysOpenBlankButAnArchiveWithoutALoanIsRefused) {
    // Builds a binary archive holding a single top-level key, so each case below leaves out the
    // other.
    auto archive = [](const char* key, const platform::ArchiveValue& value) {
        platform::KeyedArchiver archiver;
        archiver.encodeObject(key, value);
        const platform::Bytes bytes = archiver.finishBinary();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    };
    // Only a schedule: a blank record.
    solveStandardLoan();
    // With only "Items", the loan opens as a blank record: one solver, principal empty, figures 0.
    ASSERT_TRUE(doc->loadDataRepresentation(archive("Items", platform::ArchiveValue::Array{}), nullptr));
    EXPECT_TRUE(doc->items().empty());
    ASSERT_EQ(doc->solvers().size(), 1u);
    EXPECT_FALSE(doc->solver().principal.has_value());
    EXPECT_EQ(doc->solver().g_p, 0.0);

    // Only a record: no schedule.
    solveStandardLoan();
    SolverFields record = doc->solver();
    const platform::ArchiveValue solvers(platform::ArchiveValue::Array{platform::ArchiveValue(
        std::shared_ptr<platform::Archivable>(std::make_shared<SolverFields>(record)))});
    // With only "Solver", the record's values come through and the schedule is empty.
    ASSERT_TRUE(doc->loadDataRepresentation(archive("Solver", solvers), nullptr));
    EXPECT_TRUE(doc->items().empty());
    EXPECT_EQ(doc->solver().principal, record.principal);

    // Neither, as in an inventory's archive: refused, and the open loan stays as it was.
    solveStandardLoan();
    const size_t rows = doc->items().size();
    QString error;
    // An archive with neither key is refused. The loan solved just before keeps its rows and its
    // 100000 principal.
    EXPECT_FALSE(doc->loadDataRepresentation(archive("rootNode", platform::ArchiveValue("else")), &error));
    EXPECT_EQ(error, QStringLiteral("The file holds no loan."));
    EXPECT_EQ(doc->items().size(), rows);
    EXPECT_EQ(doc->solver().principal, 100000.0);
}

TEST_F(FileTest, OpensADocumentWrittenByThePlatformArchiver) {
    LoanDocument opened(prefs);
    QString error;
    // The file sits in the test data folder and was written by another program's archiver, not by
    // this one.
    ASSERT_TRUE(opened.readFromFile(QStringLiteral(ZV_TEST_DATA_DIR "/data/foreign_loan.plist"), &error))
        << error.toStdString();
    const SolverFields& s = opened.solver();
    EXPECT_EQ(s.principal, 100000.0);
    EXPECT_EQ(s.g_payment, 12.5);
    EXPECT_EQ(s.g_rowPI, 223.0);
    EXPECT_EQ(s.ld_Lender, QStringLiteral("First Bank"));
    EXPECT_EQ(s.isBalloon, 0.0);
    EXPECT_FALSE(s.reportImage.has_value()); // an image class this program does not read
    EXPECT_FALSE(s.pq_loanRate.has_value()); // an older file without the key
    ASSERT_TRUE(s.startDate);
    EXPECT_EQ(*s.startDate, day(2024, 2, 1));
    ASSERT_EQ(opened.items().size(), 2u);
    EXPECT_TRUE(opened.items()[0].skipPayment);
    EXPECT_EQ(opened.items()[1].extra, 250);

    opened.documentDidOpen();
    // Before opening, only the two stored rows exist. documentDidOpen extends the schedule to the
    // full loan and recomputes interest and balances.
    EXPECT_GT(opened.items().size(), 290u);
    EXPECT_EQ(opened.items()[0].interest, 0);                       // skipped
    EXPECT_NEAR(opened.items()[0].balance, 100500, 1e-6);           // its interest added
    EXPECT_EQ(opened.items()[1].extra, 250);                        // the extra survived
    // Row 2, the third payment, falls two months after the February start date.
    EXPECT_EQ(*opened.items()[2].monthYearDate(), day(2024, 4, 1)); // dates from the start date
    EXPECT_EQ(opened.form().historyField, QStringLiteral("Solving for Payments:\n\n"));
}

TEST_F(FileTest, DecimalNumberObjectsReadAsNumbers) {
    // A decimal number object as another program archives it, with its fields given directly.
    struct Decimal : platform::Archivable {
        std::int64_t exponent = 0, length = 0, order = 1;
        bool negative = false;
        platform::Bytes mantissa = platform::Bytes(16, 0);
        std::string archiveClassName() const override { return "NSDecimalNumber"; }
        void encodeWithCoder(platform::KeyedArchiver& c) const override {
            c.encodeInt("NS.exponent", exponent);
            c.encodeInt("NS.length", length);
            c.encodeBool("NS.negative", negative);
            c.encodeBool("NS.compact", true);
            c.encodeInt("NS.mantissa.bo", order);
            c.encodeBytes("NS.mantissa", mantissa);
        }
        void initWithCoder(platform::KeyedUnarchiver&) override {}
    };
    auto decimal = [](std::int64_t exponent, std::int64_t length, bool negative, std::int64_t order,
                      platform::Bytes words) {
        auto d = std::make_shared<Decimal>();
        d->exponent = exponent;
        d->length = length;
        d->negative = negative;
        d->order = order;
        // Words longer than 16 bytes replace the mantissa whole; shorter ones fill its front and
        // leave the zeros after them.
        if (words.size() > d->mantissa.size())
            d->mantissa = words;
        else
            std::copy(words.begin(), words.end(), d->mantissa.begin());
        return d;
    };
    struct Case {
        const char* what;
        std::shared_ptr<Decimal> number;
        std::optional<double> principal;
    };
    const Case cases[] = {
        {"1234.5", decimal(-1, 1, false, 1, {0x39, 0x30}), 1234.5},
        {"big-endian words", decimal(-1, 1, false, 0, {0x30, 0x39}), 1234.5},
        {"two words, negative", decimal(-2, 2, true, 1, {0xb1, 0x68, 0xde, 0x3a}), -9876543.21},
        {"a power of ten", decimal(3, 1, false, 1, {0x07, 0x00}), 7000.0},
        {"zero", decimal(0, 0, false, 1, {}), 0.0},
        {"not a number", decimal(0, 0, true, 1, {}), std::nullopt},
        {"nine words", decimal(0, 9, false, 1, platform::Bytes(18, 1)), std::nullopt},
        {"mantissa cut short",
         [&] {
             auto d = decimal(0, 4, false, 1, platform::Bytes(4, 1));
             d->mantissa.resize(4);
             return d;
         }(),
         std::nullopt},
        {"exponent beyond a byte", decimal(400, 1, false, 1, {0x01, 0x00}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The number stands where Quillo writes a number object: a record key and a row's extra.
        struct Record : platform::Archivable {
            std::shared_ptr<Decimal> number;
            std::string name;
            std::string archiveClassName() const override { return name; }
            void encodeWithCoder(platform::KeyedArchiver& c) const override {
                c.encodeObject(name == "SolverFields" ? "principal" : "extra",
                               platform::ArchiveValue(std::shared_ptr<platform::Archivable>(number)));
            }
            void initWithCoder(platform::KeyedUnarchiver&) override {}
        };
        auto record = std::make_shared<Record>();
        record->number = c.number;
        record->name = "SolverFields";
        auto row = std::make_shared<Record>();
        row->number = c.number;
        row->name = "AmortItem";
        platform::KeyedArchiver archiver;
        archiver.encodeObject("Solver", platform::ArchiveValue::Array{platform::ArchiveValue(
                                            std::shared_ptr<platform::Archivable>(record))});
        archiver.encodeObject("Items", platform::ArchiveValue::Array{platform::ArchiveValue(
                                           std::shared_ptr<platform::Archivable>(row))});
        const platform::Bytes bytes = archiver.finishBinary();
        LoanDocument d(prefs);
        ASSERT_TRUE(d.loadDataRepresentation(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
            nullptr));
        ASSERT_EQ(d.items().size(), 1u);
        if (c.principal) {
            ASSERT_TRUE(d.solver().principal);
            EXPECT_DOUBLE_EQ(*d.solver().principal, *c.principal);
            EXPECT_DOUBLE_EQ(d.items()[0].extra, *c.principal);
        } else {
            EXPECT_FALSE(d.solver().principal);
            EXPECT_EQ(d.items()[0].extra, 0.0);
        }
    }
}

TEST_F(FileTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
    solveStandardLoan();
    const platform::WriteResult r = doc->saveToFile(path("no/such/folder/loan.quillo"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // A failed save leaves the document marked as edited.
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(FileTest, SavingNeverLosesWhatAnotherProgramWrote) {
    solveStandardLoan();
    const QString file = path("shared.quillo");
    ASSERT_TRUE(doc->saveToFile(file));
    auto bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Another program opens the same loan, changes it and saves first.
    LoanDocument other(prefs);
    ASSERT_TRUE(other.readFromFile(file, nullptr));
    other.documentDidOpen();
    other.editForm().ld_LenderField = QStringLiteral("Second Bank");
    ASSERT_TRUE(other.saveToFile(file));
    const QByteArray theirs = bytes();

    // This document's save would lose that: it is refused and the file kept.
    doc->editForm().ld_LenderField = QStringLiteral("First Bank");
    // The file now differs from what this document last read or wrote, so the save is refused with
    // changedElsewhere and the file keeps the other program's bytes.
    const LoanDocument::SaveResult refused = doc->saveToFile(file);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.changedElsewhere);
    EXPECT_EQ(bytes(), theirs);
    // Asked for, it overwrites; from then on its own saves go through again.
    ASSERT_TRUE(doc->saveToFile(file, LoanDocument::OnChange::Overwrite));
    EXPECT_NE(bytes(), theirs);
    ASSERT_TRUE(doc->saveToFile(file));

    // While another program holds the file's lock, a save waits a little, then says why.
    platform::FileLock held(file);
    ASSERT_TRUE(held.lock());
    const QByteArray before = bytes();
    // A 50 ms lock wait keeps the test short. The refusal is a lock failure, not changedElsewhere,
    // and the file is untouched.
    doc->setLockWait(std::chrono::milliseconds(50));
    doc->editForm().ld_LenderField = QStringLiteral("Third Bank");
    const LoanDocument::SaveResult locked = doc->saveToFile(file);
    EXPECT_FALSE(locked.ok);
    EXPECT_FALSE(locked.changedElsewhere);
    EXPECT_FALSE(locked.error.isEmpty());
    EXPECT_EQ(bytes(), before);
    held.unlock();
    EXPECT_TRUE(doc->saveToFile(file));

    // A new document saved over a file it never read replaces it, as "Save As" does.
    LoanDocument fresh(prefs);
    // A document that never read the file has nothing to compare it against, so its save goes
    // through.
    EXPECT_TRUE(fresh.saveToFile(file));
}

TEST_F(FileTest, ReadingAgainShowsTheFileNotTheEdits) {
    solveStandardLoan();
    const QString file = path("revert.quillo");
    ASSERT_TRUE(doc->saveToFile(file));
    const QString saved = doc->form().historyField;
    doc->editForm().historyField += QStringLiteral("an edit");
    doc->editForm().principalField = 5;
    // Reading the file again discards the edits to the history and the principal, and clears the
    // edited mark.
    ASSERT_TRUE(doc->readFromFile(file, nullptr));
    doc->documentDidOpen();
    EXPECT_EQ(doc->form().historyField, saved);
    EXPECT_EQ(doc->form().principalField.doubleValue(), 100000);
    EXPECT_FALSE(doc->isDocumentEdited());
}

} // namespace
} // namespace quillo::test
