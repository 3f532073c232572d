// Feeds any bytes to the vCard reader and writes the contacts file of what it found, in both
// encodings and both name orderings; the file must always begin with its header and hold one line
// per address found.
#include "contacts/core/csvexport.h"
#include "contacts/core/vcardreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace carddrop;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<Person> people = peopleFromVCardData(bytes);
    qsizetype addresses = 0;
    for (const Person& p : people) {
        addresses += p.allValues().size();
        for (const QString& email : p.allValues()) {
            if (email.isEmpty())
                std::abort();
        }
    }
    for (const int ordering : {int(kABFirstNameFirst), int(kABLastNameFirst)}) {
        const NameOrdering book{true, ordering};
        const QByteArray latin1 = csvFormatDatabaseForPersonEnumerator(people, book, TextEncoding::Latin1);
        const QByteArray utf8 = csvFormatDatabaseForPersonEnumerator(people, book, TextEncoding::Utf8);
        if (!latin1.startsWith("Name,E-mail Address\n") || !utf8.startsWith("Name,E-mail Address\n"))
            std::abort();
        // Quoted fields may hold line breaks, so count the lines of the text without them.
        qsizetype lines = 0;
        bool quoted = false;
        for (const char c : latin1) {
            if (c == '"')
                quoted = !quoted;
            else if (c == '\n' && !quoted)
                ++lines;
        }
        if (lines != addresses + 1 || quoted)
            std::abort();
    }
    return 0;
}
