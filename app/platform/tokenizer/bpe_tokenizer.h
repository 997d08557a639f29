#pragma once

#include "app/platform/tokenizer/bpe_rank_table.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace orvane {

// A byte-level byte-pair encoder over a published rank table: the text is
// split into pieces by the encoding's pattern (PCRE2 with Unicode
// properties), and the UTF-8 bytes of each piece are merged by rank, lowest
// rank first and the leftmost of equal ranks first. Special-token texts are
// ordinary text here.
//
// Merging keeps the parts of a piece as a linked list and the candidate
// pairs in a heap, so a single piece of 120,000 letters costs n log n, not n².
// An encoder is immutable once loaded and may be used from any thread.
class BpeTokenizer {
public:
    enum class Encoding { cl100kBase, o200kBase };

    // The process-wide encoder of an encoding, loaded from the program's
    // resources on first use. Throws an OrvaneError (StateError) when the
    // resource is missing or damaged.
    static const BpeTokenizer &forEncoding(Encoding encoding);
    // Parses a resource made by the build's rank converter; throws an
    // OrvaneError (FormatException) for anything else.
    static std::unique_ptr<BpeTokenizer> fromResource(const QByteArray &resource);

    ~BpeTokenizer();
    BpeTokenizer(const BpeTokenizer &) = delete;
    BpeTokenizer &operator=(const BpeTokenizer &) = delete;

    // Throws an OrvaneError (StateError) when the pattern engine fails (a
    // resource limit), rather than miscounting.
    std::vector<int> encode(QStringView text) const;
    qint64 countTokens(QStringView text) const;
    // The bytes of the tokens, joined.
    QByteArray decodeBytes(const std::vector<int> &tokens) const;
    int vocabularySize() const { return m_ranks.size(); }

private:
    struct Pattern;
    BpeTokenizer();
    // Calls sink(rank) per token; without wantRanks the rank is not looked
    // up (-1), which counting does not need.
    template<bool wantRanks, typename Sink>
    void forEachToken(QStringView text, Sink &&sink) const;

    BpeRankTable m_ranks;
    std::unique_ptr<Pattern> m_pattern;
};

} // namespace orvane
