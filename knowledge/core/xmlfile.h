// The envelope shared by the knowledge base file and the template file: a "Lorestash" root
// element holding one element per record, written as UTF-16 big-endian with a byte-order mark.
// Reading accepts UTF-16 in either byte order (by its byte-order mark) and UTF-8 with or
// without one, and tolerates an XML declaration, a document type declaration and comments.
#pragma once

#include <QByteArray>
#include <QString>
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

// The file's bytes as text, decoded by the byte-order mark (UTF-8 when there is none).
QString decodeFileText(const QByteArray& bytes);

// The byte form the parser works on: UTF-8, except that a NUL character travels as C0 80 and
// an unpaired surrogate as its three-byte form (ED A0 80 to ED BF BF). Valid UTF-8 holds
// neither, and so every text the writer can write reads back to the character.
QByteArray toParserBytes(const QString& text);
void appendParserBytes(QString& out, const char* bytes, size_t size);

// A parsed file. Entity references are left in the character data for getNodeText, and
// whitespace-only character data stays in the tree as nodes of its own.
class ParsedXml {
public:
    explicit ParsedXml(QByteArray fileBytes);
    ~ParsedXml();
    ParsedXml(const ParsedXml&) = delete;
    ParsedXml& operator=(const ParsedXml&) = delete;

    bool parsed() const { return parsed_; }
    // The root element when the file parsed and its first top-level node is an element named
    // "Lorestash"; a null node otherwise.
    pugi::xml_node root() const;

private:
    QByteArray buffer_; // the parser's text; the document points into it
    std::unique_ptr<pugi::xml_document> doc_;
    bool parsed_ = false;
};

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
