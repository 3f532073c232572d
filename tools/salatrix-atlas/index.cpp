// Writes the sort indexes of a master atlas into its companion file, with the program's own
// ordering of names, and stamps the atlas with its creation time.
//
//   salatrix_atlas_index FOLDER [SECONDS]
//
// FOLDER holds "Salatrix Main Atlas"; SECONDS (since 1970) is the creation stamp, now by default.
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/atlasindex.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: salatrix_atlas_index FOLDER [SECONDS]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFile atlas(folder + QStringLiteral("/") + QLatin1String(salatrix::kMasterAtlasName));
    if (!atlas.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(atlas.fileName()));
        return 1;
    }
    salatrix::CreationStamp stamp;
    stamp.seconds = argc == 3 ? std::strtoll(argv[2], nullptr, 10) : QDateTime::currentSecsSinceEpoch();
    const salatrix::AtlasIndexes indexes = salatrix::buildAtlasIndexes(atlas.readAll(), stamp);
    QFile out(folder + QStringLiteral("/") + QLatin1String(salatrix::kMasterIndexName));
    const QByteArray bytes = salatrix::encodeAtlasIndexes(indexes);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
        return 1;
    }
    std::printf("%zu records indexed\n", indexes.byCity.size());
    return 0;
}
