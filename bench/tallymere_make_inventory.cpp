// Writes the benchmarks' inventory of N assets (groups of 100) as a document, for the scripts
// that measure whole program runs: tallymere_make_inventory N FILE
#include "bench/tallymere_inventory.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int assets = argc == 3 ? std::atoi(argv[1]) : 0;
    if (assets <= 0) {
        std::fprintf(stderr, "usage: tallymere_make_inventory N FILE\n");
        return 2;
    }
    const int perGroup = std::min(assets, 100);
    auto doc = tallymere::bench::makeInventory(assets / perGroup, perGroup);
    const platform::WriteResult written = doc->saveToFile(QString::fromLocal8Bit(argv[2]));
    if (!written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.error));
        return 1;
    }
    return 0;
}
