// What the search field looks in, kept ready: the searched fields of every post (topic, URL,
// file name, version, body) in lower case, one record per post in list order, all in one
// contiguous buffer. A keystroke then scans memory once instead of lowering every post's texts
// again, and a search that narrows the last one looks only inside the records it found.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace lorestash {

class Lorpost;

class SearchIndex {
public:
    void clear();
    void append(const Lorpost& post);
    void insert(qsizetype index, const Lorpost& post);
    void replace(qsizetype index, const Lorpost& post);
    void remove(qsizetype index);
    qsizetype size() const { return qsizetype(revisions_.size()); }
    // The revision of the post's texts that record index holds.
    quint32 revision(qsizetype index) const { return revisions_[size_t(index)]; }

    // True when the index can answer for this lower-case text; a text holding half of a
    // surrogate pair is tested post by post instead.
    static bool canSearch(const QString& lowerText);
    // The positions, ascending, of the records that hold lowerText: among all records, or among
    // the positions given (ascending).
    std::vector<qsizetype> find(const QString& lowerText) const;
    std::vector<qsizetype> findAmong(const QString& lowerText, const std::vector<qsizetype>& among) const;

private:
    static QByteArray record(const Lorpost& post);

    // Each record holds the lower-case fields in the parser's byte form (UTF-8 that also carries
    // NUL and unpaired surrogates), each followed by the byte FF, which no UTF-8 text holds: so
    // a match never runs from one field into the next.
    QByteArray text_;
    std::vector<qsizetype> starts_{0}; // record i is text_[starts_[i], starts_[i + 1])
    std::vector<quint32> revisions_;
};

} // namespace lorestash
