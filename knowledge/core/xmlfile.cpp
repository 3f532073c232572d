#include "knowledge/core/xmlfile.h"

#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

namespace lorestash {

std::optional<QByteArray> readBoundedFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return std::nullopt;
    // Read in pieces rather than trusting size(): special files report 0, and a file may grow.
    QByteArray data(file.size(), Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (data.size() >= kMaxFileBytes + 1)
                return std::nullopt;
            data.resize(std::min(kMaxFileBytes + 1, std::max<qint64>(data.size() * 2, 1 << 16)));
        }
        const qint64 n = file.read(data.data() + filled, data.size() - filled);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > kMaxFileBytes)
        return std::nullopt;
    data.resize(filled);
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

QByteArray toParserBytes(const QString& text) {
    const auto* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Blocks without a NUL or any surrogate are passed over with a test the compiler can
    // vectorise; the block that has one is looked at character by character.
    while (i + 64 <= n) {
        unsigned special = 0;
        for (qsizetype k = i; k < i + 64; ++k)
            special |= unsigned(u[k] == 0) | unsigned((u[k] & 0xF800) == 0xD800);
        if (special)
            break;
        i += 64;
    }
    for (; i < n; ++i) {
        const char16_t c = u[i];
        if (c != 0 && (c & 0xF800) != 0xD800)
            continue;
        if (c == 0 || (QChar::isHighSurrogate(c) && !(i + 1 < n && QChar::isLowSurrogate(u[i + 1]))) ||
            (QChar::isLowSurrogate(c) && !(i > 0 && QChar::isHighSurrogate(u[i - 1]))))
            break;
    }
    if (i == n)
        return text.toUtf8();
    QByteArray out = QStringView(u, i).toUtf8();
    out.reserve(n * 3 / 2 + 16);
    for (; i < n; ++i) {
        const char16_t c = u[i];
        if (c == 0) {
            out.append("\xC0\x80", 2);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            out.append(QStringView(u + i, 2).toUtf8());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            const char three[3] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                                   char(0x80 | (c & 0x3F))};
            out.append(three, 3);
        } else {
            out.append(QStringView(u + i, 1).toUtf8());
        }
    }
    return out;
}

namespace {

// UTF-8 to text, keeping a leading U+FEFF that the decoder would take for a byte-order mark.
void appendUtf8(QString& out, const char* s, size_t n) {
    while (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) {
        out += QChar(char16_t(0xFEFF));
        s += 3;
        n -= 3;
    }
    out += QString::fromUtf8(s, qsizetype(n));
}

} // namespace

void appendParserBytes(QString& out, const char* s, size_t n) {
    // Only C0 and ED can start one of the special forms; most texts hold neither.
    if (!std::memchr(s, 0xC0, n) && !std::memchr(s, 0xED, n)) {
        appendUtf8(out, s, n);
        return;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(s);
    size_t start = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (b[i] == 0xC0 && b[i + 1] == 0x80) {
            appendUtf8(out, s + start, i - start);
            out += QChar(u'\0');
            start = i + 2;
            ++i;
        } else if (b[i] == 0xED && i + 2 < n && b[i + 1] >= 0xA0 && b[i + 1] <= 0xBF &&
                   (b[i + 2] & 0xC0) == 0x80) {
            appendUtf8(out, s + start, i - start);
            out += QChar(char16_t(0xD000 | ((b[i + 1] & 0x3F) << 6) | (b[i + 2] & 0x3F)));
            start = i + 3;
            i += 2;
        }
    }
    appendUtf8(out, s + start, n - start);
}

ParsedXml::ParsedXml(QByteArray fileBytes) : doc_(std::make_unique<pugi::xml_document>()) {
    if (fileBytes.isEmpty() || fileBytes.size() > kMaxFileBytes)
        return;
    // Each form of a large file is let go as soon as the next one exists, and the parser works
    // in place on the last one, which the document keeps.
    QString text = decodeFileText(fileBytes);
    fileBytes = QByteArray();
    buffer_ = toParserBytes(text); // a NUL would end the parser's buffer early (see there)
    text = QString();
    // No escape processing (getNodeText resolves entities), no line-end normalisation (a
    // carriage return in a body must read back as written), whitespace-only text kept;
    // declarations, document types, processing instructions and comments are skipped.
    const unsigned options = pugi::parse_cdata | pugi::parse_ws_pcdata;
    const pugi::xml_parse_result r =
        doc_->load_buffer_inplace(buffer_.data(), size_t(buffer_.size()), options, pugi::encoding_utf8);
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
