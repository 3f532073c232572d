// One post of the knowledge base and the functions that write it into, and read it from, the
// knowledge base file. The template file shares the escaping and the reading functions.
#pragma once

#include "platform/calendardate.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pugi {
class xml_node;
}

namespace lorestash {

// The identifier format: a post's publication second, 14 digits in local time.
inline const QString kIdentifierFormat = QStringLiteral("%Y%m%d%H%M%S");
// How a post's date is shown in the view window and in the printed post.
inline const QString kDisplayDateFormat = QStringLiteral("%A, %B %e, %Y @ %H:%M:%S");

// The six text fields, as entered or shown in one of the post windows.
struct PostFields {
    QString category;
    QString topic;
    QString version;
    QString url;
    QString file;
    QString entry;
    bool operator==(const PostFields&) const = default;
};

class Lorpost {
public:
    Lorpost() = default; // six empty texts, no date

    const QString& getCategory() const { return text_[Category]; }
    const QString& getTopic() const { return text_[Topic]; }
    const QString& getVersion() const { return text_[Version]; }
    const QString& getURL() const { return text_[Url]; }
    const QString& getFile() const { return text_[File]; }
    const QString& getEntry() const { return text_[Entry]; }
    void setCategory(const QString& s) { set(Category, s); }
    void setTopic(const QString& s) { set(Topic, s); }
    void setVersion(const QString& s) { set(Version, s); }
    void setURL(const QString& s) { set(Url, s); }
    void setFile(const QString& s) { set(File, s); }
    void setEntry(const QString& s) { set(Entry, s); }

    PostFields fields() const;
    void setFields(const PostFields& f);

    // Stores the date; its display format becomes the identifier format.
    void setDate(platform::CalendarDate date);
    // Sets the date from an identifier text; false (and the date left unchanged) when the text
    // is not 14 digits of a valid local date and time.
    bool setDateFromIdentifier(const QString& identifier);
    void clearDate() {
        id_.clear();
        date_.reset();
    }
    bool hasDate() const { return !id_.isEmpty(); }
    // The date carrying the given display format; nothing when the post has no date.
    std::optional<platform::CalendarDate> getDateWithFormat(const QString& format) const;
    // The 14-digit identifier; empty when the post has no date.
    const QString& identifier() const { return id_; }

    // The post's element text in the knowledge base file.
    QString getXMLString() const;
    void appendXMLString(QString& out) const;

    // True when lowerSearchText occurs in the lower-case topic, URL, file name, version or body.
    // (The browse table searches all posts at once through the collection's search index.)
    bool matchesSearch(QStringView lowerSearchText) const;
    // The searched fields in their order, for the search index.
    std::array<const QString*, 5> searchedFields() const {
        return {&text_[Topic], &text_[Url], &text_[File], &text_[Version], &text_[Entry]};
    }
    // Grows with every change of a text field, so copies of the texts know when to refresh.
    quint32 revision() const { return revision_; }

private:
    enum Field { Category, Topic, Version, Url, File, Entry, FieldCount };
    void set(Field f, const QString& s) {
        text_[f] = s;
        ++revision_;
    }

    std::array<QString, FieldCount> text_;
    QString id_;
    mutable std::optional<platform::CalendarDate> date_; // made from id_ when first asked for
    quint32 revision_ = 0;
};

// The text escaped for element content: "&", "<" and ">" replaced by their entities; a carriage
// return written as "&#13;" and every other character that XML 1.0 can not hold (control
// characters, U+FFFE, U+FFFF, half of a surrogate pair) as the instruction "<?char HEX?>",
// which getNodeText reads back; so the file is well-formed and gives back every character.
QString normalizeString(const QString& text);
void appendNormalized(QString& out, QStringView text);

// What one parsed node contributes to its field's value: character data with its entity
// references resolved, an element's name, nothing for anything else.
QString getNodeText(const pugi::xml_node& node);
// The value of a field element: the concatenated texts of its child nodes.
QString fieldValue(const pugi::xml_node& element);

// A post built from a parsed "KQPost" element.
Lorpost parseLorpostFromXML(const pugi::xml_node& element);

// The posts of a knowledge base file's text, read in one pass when the text has the plain shape
// this program writes; false (and out untouched) for anything else, which the XML parser reads.
bool readPostsFast(QStringView text, std::vector<std::unique_ptr<Lorpost>>& out);

// True when text is 14 digits naming a valid local date and time.
bool isValidIdentifier(QStringView text);

} // namespace lorestash
