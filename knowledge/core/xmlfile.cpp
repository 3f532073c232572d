/*
 * Reads and writes the XML envelope files. readFileWhole loads one regular file of bounded size,
 * together with the stamp of the handle it opened, and decodeForReading turns its bytes into text
 * from a UTF-16 or UTF-8 form. toParserBytes makes UTF-8 that the parser can hold, writing NUL as
 * C0 80 and lone surrogates as three-byte forms; appendParserBytes turns those back into text.
 * ParsedXml owns the buffer and the pugixml document parsed in place on it, and explains any
 * failure; salvage reparses damaged files cut after their last whole record. loadEnvelopeFile
 * chains reading, decoding, an optional one-pass reader and parsing, and writeEnvelopeFile writes
 * UTF-16 big-endian atomically.
 */
#include "knowledge/core/xmlfile.h"
#include "platform/filenames.h"

#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pugixml.hpp>
#include <sys/stat.h>

namespace lorestash {

// Any state other than Read gives nullopt, so the caller can not tell a missing file from an
// unreadable or oversized one.
std::optional<QByteArray> readBoundedFile(const QString& path) {
    FileRead r = readFileWhole(path);
    if (r.state != FileRead::State::Read)
        return std::nullopt;
    return std::move(r.bytes);
}

// If stat fails, the stamp keeps exists false. modifiedNs joins seconds and nanoseconds: 1 s and 5
// ns give 1000000005.
FileStamp FileStamp::of(const QString& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(platform::encodeFileName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

FileRead readFileWhole(const QString& path) {
    FileRead r;
    const QByteArray name = platform::encodeFileName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return r; // Missing
        r.state = FileRead::State::Unreadable;
        r.error = QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    // Every failure from here on is Unreadable, so the state is set once before the checks.
    r.state = FileRead::State::Unreadable;
    // Opening a pipe or a device could wait for ever or read without end.
    if (!S_ISREG(st.st_mode)) {
        r.error =
            S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a plain file");
        return r;
    }
    // Checked before opening so an oversized file is never allocated; kMaxFileBytes >> 20 turns
    // the byte limit into whole MB for the message.
    if (qint64(st.st_size) > kMaxFileBytes) {
        r.error = QStringLiteral("it is larger than %1 MB").arg(kMaxFileBytes >> 20);
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = file.errorString();
        return r;
    }
    // The stamp of the file opened, not of whatever the path names a moment later.
    if (::fstat(file.handle(), &st) == 0) {
        r.stamp = {true, quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                   qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    // The size is only a first guess; the loop reads until read returns 0, so a file that changed
    // size is read as it is.
    QByteArray data(qint64(st.st_size), Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        // When full, the buffer doubles with at least 64 KiB (so a file that reported size 0 gets
        // 65536 bytes), but never beyond kMaxFileBytes + 1. Filling that last extra byte proves
        // the file is over the limit.
        if (filled == data.size()) {
            if (data.size() > kMaxFileBytes) {
                r.error = QStringLiteral("it is larger than %1 MB").arg(kMaxFileBytes >> 20);
                return r;
            }
            data.resize(std::min(kMaxFileBytes + 1, std::max<qint64>(data.size() * 2, 1 << 16)));
        }
        const qint64 n = file.read(data.data() + filled, data.size() - filled);
        if (n < 0) {
            r.error = file.errorString();
            return r;
        }
        if (n == 0)
            break;
        filled += n;
    }
    // Covers a buffer that started larger than the limit, from an fstat size that grew after the
    // stat check, and ended before filling up.
    if (filled > kMaxFileBytes) {
        r.error = QStringLiteral("it is larger than %1 MB").arg(kMaxFileBytes >> 20);
        return r;
    }
    data.resize(filled);
    r.bytes = std::move(data);
    r.state = FileRead::State::Read;
    return r;
}

// FE FF means big-endian and FF FE little-endian UTF-16. That branch never touches valid, so
// UTF-16 always counts as valid; with 7 bytes, 2 units are read and the odd byte is dropped.
QString decodeFileText(const QByteArray& bytes, bool* valid) {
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
    // A second byte-order mark is a character of the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // A leading EF BB BF was already skipped; the decoder takes the rest as one whole chunk.
    QString text = decoder(QByteArrayView(bytes).sliced(start));
    if (valid)
        *valid = !decoder.hasError();
    return text;
}

// Returns plain UTF-8 unless the text holds a NUL or an unpaired surrogate. Paired surrogates are
// ordinary four-byte UTF-8.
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
    // Stops at the first NUL or unpaired surrogate; i == n means none was found.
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
    // Everything before position i is ordinary, so it is converted in one call.
    QByteArray out = QStringView(u, i).toUtf8();
    out.reserve(n * 3 / 2 + 16);
    for (; i < n; ++i) {
        const char16_t c = u[i];
        if (c == 0) {
            // A NUL is written as the two bytes C0 80, so the buffer holds no zero byte.
            out.append("\xC0\x80", 2);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            out.append(QStringView(u + i, 2).toUtf8());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate is written in three-byte form: D800 gives ED A0 80, which
            // appendParserBytes reads back.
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
    // Every leading EF BB BF in the segment is kept as its own U+FEFF; later ones are left to
    // fromUtf8.
    while (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) {
        out += QChar(char16_t(0xFEFF));
        s += 3;
        n -= 3;
    }
    out += QString::fromUtf8(s, qsizetype(n));
}

} // namespace

// Reverses toParserBytes. Ordinary runs between special forms go through appendUtf8, so a U+FEFF
// right after a special form is also kept.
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

// problem must not be null. Empty or oversized input returns empty text. An odd UTF-16 length is
// reported but the text is still decoded, while invalid UTF-8 replaces the message.
QString decodeForReading(const QByteArray& bytes, QString* problem) {
    if (bytes.isEmpty()) {
        *problem = QStringLiteral("it is empty");
        return {};
    }
    if (bytes.size() > kMaxFileBytes) {
        *problem = QStringLiteral("it is larger than %1 MB").arg(kMaxFileBytes >> 20);
        return {};
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const bool utf16 =
        bytes.size() >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE));
    if (utf16 && bytes.size() % 2 != 0)
        *problem = QStringLiteral("it is cut short in the middle of a character");
    bool valid = true;
    QString text = decodeFileText(bytes, &valid);
    if (!valid)
        *problem = QStringLiteral("it is not valid UTF-8 text");
    return text;
}

// problem_ from decoding is kept: parse sets a problem only when none exists yet, so the first
// cause found is the one reported.
ParsedXml::ParsedXml(QByteArray fileBytes) : doc_(std::make_unique<pugi::xml_document>()) {
    // Each form of a large file is let go as soon as the next one exists, and the parser works
    // in place on the last one, which the document keeps.
    QString text = decodeForReading(fileBytes, &problem_);
    if (fileBytes.isEmpty() || fileBytes.size() > kMaxFileBytes)
        return;
    fileBytes = QByteArray();
    buffer_ = toParserBytes(text); // a NUL would end the parser's buffer early (see there)
    text = QString();
    parse();
}

ParsedXml::ParsedXml(const QString& text) : doc_(std::make_unique<pugi::xml_document>()) {
    if (text.isEmpty()) {
        problem_ = QStringLiteral("it is empty");
        return;
    }
    buffer_ = toParserBytes(text);
    parse();
}

// The bytes are taken as already in parser form, so toParserBytes is not applied a second time.
std::unique_ptr<ParsedXml> ParsedXml::fromParserBytes(QByteArray parserBytes) {
    std::unique_ptr<ParsedXml> xml(new ParsedXml);
    xml->doc_ = std::make_unique<pugi::xml_document>();
    xml->buffer_ = std::move(parserBytes);
    xml->parse();
    return xml;
}

void ParsedXml::parse() {
    // No escape processing (getNodeText resolves entities), no line-end normalisation (a
    // carriage return in a body must read back as written), whitespace-only text kept,
    // processing instructions kept (the writer's form of characters XML can not hold);
    // declarations, document types and comments are skipped.
    const unsigned options = pugi::parse_cdata | pugi::parse_ws_pcdata | pugi::parse_pi;
    // pugixml parses in place: the document's names and values point into buffer_, so buffer_ must
    // stay alive and unchanged for as long as doc_.
    const pugi::xml_parse_result r =
        doc_->load_buffer_inplace(buffer_.data(), size_t(buffer_.size()), options, pugi::encoding_utf8);
    parsed_ = bool(r);
    if (!parsed_) {
        errorOffset_ = qsizetype(r.offset);
        const QString what = QString::fromLatin1(r.description()).toLower();
        // An error at or past the last byte is reported as a file cut short rather than damaged.
        const bool atEnd = errorOffset_ >= buffer_.size() - 1;
        if (problem_.isEmpty() && r.status == pugi::status_no_document_element)
            problem_ = QStringLiteral("it is not a Lorestash file (it holds no element)");
        else if (problem_.isEmpty())
            problem_ = atEnd ? QStringLiteral("it is cut short (%1)").arg(what)
                             : QStringLiteral("it is damaged (%1, %2 bytes into its text)")
                                   .arg(what)
                                   .arg(errorOffset_);
        return;
    }
    // Parsing succeeded, but the first element is not the expected root.
    if (problem_.isEmpty() && !root()) {
        const pugi::xml_node first = doc_->first_child();
        problem_ = first.type() == pugi::node_element
                       ? QStringLiteral("it is not a Lorestash file (its first element is <%1>)")
                             .arg(QString::fromUtf8(first.name()))
                       : QStringLiteral("it is not a Lorestash file (it holds no element)");
    }
}

ParsedXml::~ParsedXml() = default;

// An empty node means the parse failed or the first element is not <Lorestash>.
pugi::xml_node ParsedXml::root() const {
    if (!parsed_)
        return {};
    // Processing instructions before the root (a style sheet) are not part of the knowledge.
    pugi::xml_node first = doc_->first_child();
    while (first.type() == pugi::node_pi)
        first = first.next_sibling();
    if (first.type() != pugi::node_element || std::strcmp(first.name(), "Lorestash") != 0)
        return {};
    return first;
}

// Returns nullptr for empty or oversized bytes, or when no opening root tag is found. Otherwise
// the result always parses, at worst as the root tag followed only by its end.
std::unique_ptr<ParsedXml> salvage(const QByteArray& fileBytes, const char* recordName) {
    if (fileBytes.isEmpty() || fileBytes.size() > kMaxFileBytes)
        return nullptr;
    const QByteArray text = toParserBytes(decodeFileText(fileBytes));
    const QByteArray close = QByteArray("</") + recordName + '>';
    const QByteArray rootEnd = "\n</Lorestash>\n";
    const qsizetype rootStart = text.indexOf("<Lorestash");
    const qsizetype afterRootTag = rootStart < 0 ? -1 : text.indexOf('>', rootStart);
    if (afterRootTag < 0)
        return nullptr;
    // Each round cuts the text after the last whole record before the place where the parser
    // stopped, so the rounds end; a file damaged only at its end takes one.
    qsizetype cut = text.size();
    for (;;) {
        QByteArray attempt = text.left(cut);
        if (cut < text.size())
            attempt += rootEnd;
        auto xml = ParsedXml::fromParserBytes(attempt);
        if (xml->parsed() && xml->root())
            return xml;
        const qsizetype stop = xml->parsed() ? -1 : std::min(xml->errorOffset(), cut);
        if (stop <= afterRootTag)
            return ParsedXml::fromParserBytes(text.left(afterRootTag + 1) + rootEnd);
        // Searching from stop minus the tag's length finds a closing tag that ends at or before
        // the error. Cutting after it and adding the root end keeps every whole record before that
        // point.
        const qsizetype last = text.lastIndexOf(close, stop - close.size());
        const qsizetype next = last < 0 ? afterRootTag + 1 : last + close.size();
        // No progress: cutting again would give the same text, so the result falls back to an
        // empty root.
        if (next >= cut)
            return ParsedXml::fromParserBytes(text.left(afterRootTag + 1) + rootEnd);
        cut = next;
    }
}

// A missing file returns the default result with only its stamp. If readText accepts the decoded
// text, parse is never called; otherwise ParsedXml parses the same text. Any problem becomes
// result.error, which quotes the path.
LoadResult loadEnvelopeFile(const QString& path, const std::function<void(const ParsedXml&)>& parse,
                            const std::function<bool(const QString&)>& readText) {
    LoadResult result;
    FileRead file = readFileWhole(path);
    result.stamp = file.stamp;
    if (file.state == FileRead::State::Missing)
        return result;
    QString problem = file.error;
    if (file.state == FileRead::State::Read) {
        // Decoded once, and then read from that text.
        const QString text = decodeForReading(file.bytes, &problem);
        // The raw bytes are released before the text is parsed.
        file.bytes = QByteArray();
        if (problem.isEmpty() && readText && readText(text))
            return result;
        if (problem.isEmpty()) {
            const ParsedXml xml(text);
            problem = xml.problem();
            if (problem.isEmpty()) {
                parse(xml);
                return result;
            }
        }
    }
    result.ok = false;
    result.error = QStringLiteral("\"%1\" can not be read: %2.").arg(path, problem);
    return result;
}

// Writes the FE FF mark, then each UTF-16 unit in big-endian order.
QByteArray encodeUtf16BigEndian(const QString& text) {
    QByteArray out(2 + text.size() * 2, Qt::Uninitialized);
    out[0] = char(0xFE);
    out[1] = char(0xFF);
    qToBigEndian<char16_t>(text.constData(), text.size(), out.data() + 2);
    return out;
}

// Returns an empty string on success, otherwise the message. Only the last folder level is
// created, and only when its parent exists.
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
    // The full UTF-16 big-endian form is handed to writeFileAtomically, which also supplies the
    // error text on failure.
    const platform::WriteResult r = platform::writeFileAtomically(path, encodeUtf16BigEndian(text));
    return r.ok ? QString() : r.error;
}

} // namespace lorestash
