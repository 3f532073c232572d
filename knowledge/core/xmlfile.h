// The envelope shared by the knowledge base file and the template file: a "Lorestash" root
// element holding one element per record, written as UTF-16 big-endian with a byte-order mark.
// Reading accepts UTF-16 in either byte order (by its byte-order mark) and UTF-8 with or
// without one, and tolerates an XML declaration, a document type declaration and comments.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

namespace lorestash {

// Files larger than this are not read: far beyond any hand-written knowledge base, and it
// bounds the memory a damaged or hostile file can claim.
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// The whole file, or nothing when it can not be read or is larger than kMaxFileBytes.
std::optional<QByteArray> readBoundedFile(const QString& path);

// Which file a path names at one moment. Every write replaces the file by a new one, so a
// change by anyone, this program or another, gives another stamp.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
    static FileStamp of(const QString& path);
};

// One of our files as read from disk.
struct FileRead {
    enum class State {
        Missing,    // no file: a knowledge base not yet written
        Read,       // bytes holds the whole file
        Unreadable, // there is a file, but it can not be read whole: error says why
    };
    State state = State::Missing;
    QString error;
    FileStamp stamp; // of the file that was read
    QByteArray bytes;
};
FileRead readFileWhole(const QString& path);

// The file's bytes as text, decoded by the byte-order mark (UTF-8 when there is none). valid,
// when given, tells whether UTF-8 bytes were all valid (bytes that are not become U+FFFD).
QString decodeFileText(const QByteArray& bytes, bool* valid = nullptr);

// The byte form the parser works on: UTF-8, except that a NUL character travels as C0 80 and
// an unpaired surrogate as its three-byte form (ED A0 80 to ED BF BF). Valid UTF-8 holds
// neither, and so every text the writer can write reads back to the character.
QByteArray toParserBytes(const QString& text);
void appendParserBytes(QString& out, const char* bytes, size_t size);

// A parsed file. Entity references are left in the character data for getNodeText, and
// whitespace-only character data stays in the tree as nodes of its own.
// The file's bytes as text, with what stops them being a whole file of ours so far (empty, too
// large, cut inside a character, not valid UTF-8) in *problem.
QString decodeForReading(const QByteArray& bytes, QString* problem);

class ParsedXml {
public:
    explicit ParsedXml(QByteArray fileBytes);
    // From the file's decoded text.
    explicit ParsedXml(const QString& text);
    // From text already in the parser's byte form (toParserBytes).
    static std::unique_ptr<ParsedXml> fromParserBytes(QByteArray parserBytes);
    ~ParsedXml();
    ParsedXml(const ParsedXml&) = delete;
    ParsedXml& operator=(const ParsedXml&) = delete;

    bool parsed() const { return parsed_; }
    // The root element when the file parsed and its first top-level node is an element named
    // "Lorestash"; a null node otherwise.
    pugi::xml_node root() const;
    // Why the bytes are not a whole file of ours, as the end of a sentence ("it is cut
    // short ..."); empty when they are. Damage the parser reads past (text that is not valid
    // UTF-8) is named too, since writing what was read would not give the file back.
    const QString& problem() const { return problem_; }

    // Where the parser stopped, in the parser's bytes; -1 when it read everything.
    qsizetype errorOffset() const { return errorOffset_; }

private:
    ParsedXml() = default;
    void parse();

    QByteArray buffer_; // the parser's text; the document points into it
    std::unique_ptr<pugi::xml_document> doc_;
    bool parsed_ = false;
    qsizetype errorOffset_ = -1;
    QString problem_;
};

// What can be saved of a damaged file: the records (recordName: "KQPost" or "TPost") before
// the first damage, each of them whole, under the root. Nothing when not even the root's start
// can be read (an empty file, another kind of file).
std::unique_ptr<ParsedXml> salvage(const QByteArray& fileBytes, const char* recordName);

// The outcome of loading one of our files.
struct LoadResult {
    bool ok = true;  // false: the file is there but can not be read whole; error says why
    QString error;   // "\"PATH\" can not be read: it is cut short (...)."
    FileStamp stamp; // of the file read; exists is false when there was none
};

// Reads the file at path and, when it is whole, hands it to parse. A missing file is no error
// (nothing has been written yet) and parse is not called; a file that is there but can not be
// read whole (damaged, cut short, not ours, unreadable, too large) is one. readText, when
// given, is offered the decoded text first; when it takes it, the XML parser is not run.
LoadResult loadEnvelopeFile(const QString& path, const std::function<void(const ParsedXml&)>& parse,
                            const std::function<bool(const QString&)>& readText = {});

// The start and end of the envelope.
inline const QString kEnvelopeStart = QStringLiteral("<Lorestash version=\"1.0.0\">\n");
inline const QString kEnvelopeEnd = QStringLiteral("</Lorestash>\n");

// text as UTF-16 big-endian preceded by the byte-order mark FE FF.
QByteArray encodeUtf16BigEndian(const QString& text);

// Creates the folder that holds path when it is missing (that one level only, as the data
// folder is made inside the folder the user chose), then replaces the file atomically.
// Answers an empty text on success, otherwise the reason, fit to show the user.
QString writeEnvelopeFile(const QString& path, const QString& text);

} // namespace lorestash
