// Small helpers shared by the Lorestash tests.
#pragma once

#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/xmlfile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>

namespace lorestash::test {

inline QByteArray utf16le(const QString& text) {
    QByteArray out(2 + text.size() * 2, Qt::Uninitialized);
    out[0] = char(0xFF);
    out[1] = char(0xFE);
    qToLittleEndian<char16_t>(text.constData(), text.size(), out.data() + 2);
    return out;
}

inline QByteArray utf16be(const QString& text) {
    return encodeUtf16BigEndian(text);
}

// The posts that a file of these bytes holds, as the XML parser reads them. Where the one-pass
// reader takes the file too, it must read the same posts.
inline LorpostCollection read(const QByteArray& bytes) {
    LorpostCollection c;
    c.parseTree(ParsedXml(bytes));
    QString problem;
    std::vector<std::unique_ptr<Lorpost>> fast;
    if (readPostsFast(decodeForReading(bytes, &problem), fast)) {
        EXPECT_EQ(qsizetype(fast.size()), c.getCollectionSize()) << "the one-pass reader differs";
        for (size_t i = 0; i < fast.size() && qsizetype(i) < c.getCollectionSize(); ++i) {
            EXPECT_TRUE(fast[i]->fields() == c.getLorpostAtIndex(qsizetype(i))->fields()) << "post " << i;
            EXPECT_EQ(fast[i]->identifier(), c.getLorpostAtIndex(qsizetype(i))->identifier()) << "post " << i;
        }
    }
    return c;
}

inline LorpostCollection readText(const QString& xml) {
    return read(xml.toUtf8());
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace lorestash::test

// Readable failures for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
