#include "xmlfile.h"

#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <pugixml.hpp>

namespace lorestash {

std::optional<QByteArray> readBoundedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return std::nullopt;
    // Read in pieces rather than trusting size(): special files report 0, and a file may grow.
    QByteArray data;
    data.reserve(file.size());
    char chunk[1 << 16];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (data.size() + n > kMaxFileBytes)
            return std::nullopt;
        data.append(chunk, n);
    }
    return data;
}

QString decodeFileText(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
        const bool big = b[0] == 0xFE;
        const qsizetype units = (n - 2) / 2; // an odd last byte is not a character
        QString text(units, Qt::Uninitialized);
        if (big)
            qFromBigEndian<char16_t>(b + 2, units, text.data());
        else
            qFromLittleEndian<char16_t>(b + 2, units, text.data());
        return text;
    }
    qsizetype start = 0;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        start = 3;
    return QString::fromUtf8(bytes.constData() + start, n - start);
}

ParsedXml::ParsedXml(const QByteArray& fileBytes) : doc_(std::make_unique<pugi::xml_document>()) {
    if (fileBytes.isEmpty() || fileBytes.size() > kMaxFileBytes)
        return;
    // The parser works on UTF-8. A NUL character would end its buffer early, so it travels as
    // the two-byte form C0 80, which no valid UTF-8 text contains; getNodeText turns it back.
    QByteArray utf8 = decodeFileText(fileBytes).toUtf8();
    if (utf8.contains('\0'))
        utf8.replace(QByteArrayView("\0", 1), QByteArrayView("\xC0\x80"));
    // No escape processing (getNodeText resolves entities), no line-end normalisation (a
    // carriage return in a body must read back as written), whitespace-only text kept;
    // declarations, document types, processing instructions and comments are skipped.
    const unsigned options = pugi::parse_cdata | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result r =
        doc_->load_buffer(utf8.constData(), size_t(utf8.size()), options, pugi::encoding_utf8);
    parsed_ = bool(r);
}

ParsedXml::~ParsedXml() = default;

pugi::xml_node ParsedXml::root() const {
    if (!parsed_)
        return {};
    const pugi::xml_node first = doc_->first_child();
    if (first.type() != pugi::node_element || std::strcmp(first.name(), "Lorestash") != 0)
        return {};
    return first;
}

QByteArray encodeUtf16BigEndian(const QString& text) {
    QByteArray out(2 + text.size() * 2, Qt::Uninitialized);
    out[0] = char(0xFE);
    out[1] = char(0xFF);
    qToBigEndian<char16_t>(text.constData(), text.size(), out.data() + 2);
    return out;
}

QString writeEnvelopeFile(const QString& path, const QString& text) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir(folder).exists()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir(parent).exists())
            return QStringLiteral("Could not write \"%1\": the folder \"%2\" does not exist.")
                .arg(path, parent);
        if (!QDir().mkdir(folder))
            return QStringLiteral("Could not write \"%1\": the folder \"%2\" could not be created.")
                .arg(path, folder);
    }
    const platform::WriteResult r = platform::writeFileAtomically(path, encodeUtf16BigEndian(text));
    return r.ok ? QString() : r.error;
}

} // namespace lorestash
