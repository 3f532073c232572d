// Feeds any bytes to the loan document reader. What reads as a document is then opened as the
// window opens it (the stored schedule recomputed, the reports filled), exported in every form,
// totalled and saved again, so that every figure a damaged file can reach is exercised.
#include "loan/document/loandocument.h"
#include "loan/document/preferences.h"
#include "platform/fakes/fakes.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static platform::fakes::ScopedFakes fakes;
    static const std::unique_ptr<platform::PreferencesStore> store = platform::PreferencesStore::inMemory();
    static const quillo::Preferences prefs(*store);

    quillo::LoanDocument doc(prefs);
    QString error;
    if (!doc.loadDataRepresentation(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error))
        return 0;
    doc.documentDidOpen();
    // Exports and writing are not reading: they run on short schedules, where they check that
    // whatever a damaged file held still makes well-formed output; on a long one (up to 20001
    // rows) they would only measure the writers.
    if (doc.items().size() > 400)
        return 0;
    (void)doc.csvText(QStringLiteral("\r\n"), QStringLiteral(","));
    (void)doc.xmlExportText();
    doc.totalsButtonPressed();
    doc.sortByColumn(QStringLiteral("balance"));
    if (!doc.items().empty())
        doc.setSkipPaymentForRow(0, true);
    // The skip mark may have lengthened the schedule up to its cap.
    if (doc.items().size() <= 400)
        (void)doc.dataRepresentation();
    return 0;
}
