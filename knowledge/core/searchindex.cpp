#include "knowledge/core/searchindex.h"

#include "knowledge/core/lorpost.h"
#include "knowledge/core/xmlfile.h"

#include <algorithm>
#include <cstring>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace lorestash {

namespace {

// The first place in [s, s + n) where needle starts. Positions are tested sixteen (or, where
// the processor has AVX2, thirty-two) at a time for the needle's first and last byte together,
// which rules out nearly every place with two comparisons; the few left are compared whole.
// A fresh search reads the whole index, about a thousand bytes a post: the wider test keeps
// that within a frame for a hundred thousand posts.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] size_t findBytesWide(const char* s, size_t n, const char* needle, size_t k,
                                             const char*& found) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[k - 1]);
    size_t i = 0;
    for (; i + k - 1 + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + k - 1));
        unsigned mask = unsigned(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(s + i + bit + 1, needle + 1, k - 2) == 0) {
                found = s + i + bit;
                return i;
            }
            mask &= mask - 1;
        }
    }
    found = nullptr;
    return i;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

const char* findBytes(const char* s, size_t n, const char* needle, size_t k) {
    if (k == 0)
        return s;
    if (n < k)
        return nullptr;
    if (k == 1)
        return static_cast<const char*>(std::memchr(s, needle[0], n));
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (n >= k - 1 + 32 && hasAvx2()) {
        const char* found = nullptr;
        i = findBytesWide(s, n, needle, k, found);
        if (found)
            return found;
    }
#endif
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[k - 1]);
    for (; i + k - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
        unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(s + i + bit + 1, needle + 1, k - 2) == 0)
                return s + i + bit;
            mask &= mask - 1;
        }
    }
#endif
    return static_cast<const char*>(::memmem(s + i, n - i, needle, k));
}

} // namespace

QByteArray SearchIndex::record(const Lorpost& post) {
    QByteArray out;
    for (const QString* field : post.searchedFields()) {
        out += toParserBytes(field->toLower());
        out += char(0xFF);
    }
    return out;
}

void SearchIndex::clear() {
    text_.clear();
    starts_.assign(1, 0);
    revisions_.clear();
}

void SearchIndex::append(const Lorpost& post) {
    text_ += record(post);
    starts_.push_back(text_.size());
    revisions_.push_back(post.revision());
}

void SearchIndex::insert(qsizetype index, const Lorpost& post) {
    if (index >= size()) {
        append(post);
        return;
    }
    const QByteArray r = record(post);
    text_.insert(starts_[size_t(index)], r);
    starts_.insert(starts_.begin() + index + 1, starts_[size_t(index)] + r.size());
    for (size_t i = size_t(index) + 2; i < starts_.size(); ++i)
        starts_[i] += r.size();
    revisions_.insert(revisions_.begin() + index, post.revision());
}

void SearchIndex::replace(qsizetype index, const Lorpost& post) {
    const QByteArray r = record(post);
    const qsizetype from = starts_[size_t(index)];
    const qsizetype old = starts_[size_t(index) + 1] - from;
    text_.replace(from, old, r);
    const qsizetype delta = r.size() - old;
    for (size_t i = size_t(index) + 1; i < starts_.size(); ++i)
        starts_[i] += delta;
    revisions_[size_t(index)] = post.revision();
}

void SearchIndex::remove(qsizetype index) {
    const qsizetype from = starts_[size_t(index)];
    const qsizetype length = starts_[size_t(index) + 1] - from;
    text_.remove(from, length);
    starts_.erase(starts_.begin() + index + 1);
    for (size_t i = size_t(index) + 1; i < starts_.size(); ++i)
        starts_[i] -= length;
    revisions_.erase(revisions_.begin() + index);
}

bool SearchIndex::canSearch(const QString& lowerText) {
    // In the byte form a lone half of a pair is not part of the pair's bytes, so it would not
    // be found inside a pair as a text search finds it.
    for (QChar c : lowerText)
        if (c.isSurrogate())
            return false;
    return true;
}

std::vector<qsizetype> SearchIndex::find(const QString& lowerText) const {
    const QByteArray needle = toParserBytes(lowerText);
    std::vector<qsizetype> out;
    if (needle.isEmpty()) {
        for (qsizetype i = 0; i < size(); ++i)
            out.push_back(i);
        return out;
    }
    const char* base = text_.constData();
    qsizetype pos = 0;
    const qsizetype end = text_.size();
    while (pos < end) {
        const char* hit = findBytes(base + pos, size_t(end - pos), needle.constData(), size_t(needle.size()));
        if (!hit)
            break;
        const qsizetype at = hit - base;
        // The record that holds the match, then on to the next record.
        const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
        out.push_back(qsizetype(next - starts_.begin()) - 1);
        pos = *next;
    }
    return out;
}

std::vector<qsizetype> SearchIndex::findAmong(const QString& lowerText,
                                              const std::vector<qsizetype>& among) const {
    const QByteArray needle = toParserBytes(lowerText);
    std::vector<qsizetype> out;
    const char* base = text_.constData();
    for (qsizetype i : among) {
        const qsizetype from = starts_[size_t(i)];
        const qsizetype length = starts_[size_t(i) + 1] - from;
        if (findBytes(base + from, size_t(length), needle.constData(), size_t(needle.size())))
            out.push_back(i);
    }
    return out;
}

} // namespace lorestash
