// Writes the sort indexes of a master atlas into its companion file, with the program's own
// ordering of names, and stamps the atlas with its creation time.
//
//   salatrix_atlas_index FOLDER [SECONDS]
//
// FOLDER holds "Salatrix Main Atlas" and, from the generator, "Salatrix Main Atlas.zones" (the
// IANA zone of each record, one a line), which goes into the companion file too; SECONDS (since
// 1970) is the creation stamp, now by default.
#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/atlasindex.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <map>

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
    salatrix::AtlasIndexes indexes = salatrix::buildAtlasIndexes(atlas.readAll(), stamp);
    QFile zones(folder + QStringLiteral("/") + QLatin1String(salatrix::kMasterAtlasName) +
                QStringLiteral(".zones"));
    if (zones.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = zones.readAll().split('\n');
        if (lines.size() < static_cast<qsizetype>(indexes.byCity.size())) {
            std::fprintf(stderr, "%s names fewer zones than there are records\n",
                         qPrintable(zones.fileName()));
            return 1;
        }
        std::map<QByteArray, std::uint16_t> numbers;
        for (std::size_t i = 0; i < indexes.byCity.size(); ++i) {
            const QByteArray& name = lines[static_cast<qsizetype>(i)];
            std::uint16_t k = 0;
            if (!name.isEmpty()) {
                auto [it, added] = numbers.emplace(name, static_cast<std::uint16_t>(numbers.size() + 1));
                if (added)
                    indexes.zoneNames.push_back(name.toStdString());
                k = it->second;
            }
            indexes.zoneOfRecord.push_back(k);
        }
    }
    QFile out(folder + QStringLiteral("/") + QLatin1String(salatrix::kMasterIndexName));
    const QByteArray bytes = salatrix::encodeAtlasIndexes(indexes);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
        return 1;
    }
    std::printf("%zu records indexed, %zu time zones\n", indexes.byCity.size(), indexes.zoneNames.size());
    return 0;
}
