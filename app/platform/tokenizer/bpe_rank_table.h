#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// The mergeable ranks of a byte-pair encoding: token bytes to rank, in an
// open-addressing table over one block of token bytes. Lookups are the hot
// path of encoding, so they compare a stored hash fragment before bytes.
class BpeRankTable {
public:
    // `tokenBytes[rank]` is the token of a rank; an empty entry has none.
    // A byte string given twice keeps its later rank.
    void build(const std::vector<QByteArray> &tokenBytes);

    // The rank of the bytes, or -1.
    int rankOf(const uint8_t *bytes, size_t length) const;
    // The rank of the token whose bytes are those of `left` then those of
    // `right`, or -1: a merge of two adjacent parts looks up two numbers
    // instead of hashing and comparing their bytes.
    int mergedRank(int left, int right) const;
    // The rank of one byte, or -1.
    int byteRank(uint8_t byte) const { return m_byteRanks[byte]; }
    // The bytes of a rank (empty for an unknown rank).
    QByteArray bytesOf(int rank) const;
    int size() const { return static_cast<int>(m_lengths.size()); }

private:
    struct Slot {
        uint32_t rankPlusOne = 0;
        uint32_t hashTag = 0;
    };

    std::vector<uint8_t> m_bytes;
    std::vector<uint32_t> m_offsets;
    std::vector<uint8_t> m_lengths;
    std::vector<Slot> m_slots;
    uint64_t m_mask = 0;

    // Pairs of ranks whose bytes joined are a token, keyed by both ranks.
    struct PairSlot {
        uint64_t key = 0; // (left + 1) << 32 | (right + 1); 0 is free
        int32_t rank = -1;
    };
    std::vector<PairSlot> m_pairs;
    uint64_t m_pairMask = 0;
    int m_byteRanks[256] = {};
    void buildPairs();
};

} // namespace orvane
