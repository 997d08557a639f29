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
    // The rank of the token of two bytes, or -1: the first merges of every
    // piece, answered from a small table instead of the pair table.
    int bytePairRank(uint8_t first, uint8_t second) const
    {
        return m_bytePairRanks.empty() ? -1 : m_bytePairRanks[(size_t(first) << 8) | second];
    }
    // The bytes of a rank (empty for an unknown rank).
    QByteArray bytesOf(int rank) const;
    int size() const { return static_cast<int>(m_lengths.size()); }

private:
    // A slot holds a token's first eight bytes, so most lookups (tokens are
    // mostly short) compare within the slot and never touch the byte block.
    struct Slot {
        uint64_t head = 0; // the first bytes, the rest zero
        uint32_t rankPlusOne = 0;
        uint32_t tagAndLength = 0; // hash fragment in the high bits, length in the low byte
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
    std::vector<int32_t> m_bytePairRanks;
    void buildPairs();
};

} // namespace orvane
