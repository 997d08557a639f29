/*
 * Builds and queries two open-addressing hash tables, one from token bytes to rank and one from a
 * pair of ranks to the rank of the joined token. build() copies the tokens into one byte block and
 * fills the first table, then buildPairs() derives the single-byte ranks, the pair table and the
 * two-byte table through rankOf() and mergedRank(). Both hash tables have a power-of-two size of
 * at least twice their entry count, so a probe that steps by one and wraps with the mask meets a
 * free slot and ends.
 */
#include "app/platform/tokenizer/bpe_rank_table.h"

#include <cstring>

namespace orvane {
namespace {

inline uint64_t mixBytes(uint64_t h)
{
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 29;
    return h;
}

inline uint64_t hashTokenBytes(const uint8_t *p, size_t n)
{
    // The length is part of the seed because a token and the same token followed by zero bytes can
    // have equal zero-padded tails; they start from different states instead.
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ (n * 0x94d049bb133111ebULL);
    while (n >= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        h = mixBytes(h ^ v) * 0x94d049bb133111ebULL;
        p += 8;
        n -= 8;
    }
    uint64_t tail = 0;
    // At most seven bytes are left here. Copying them into a zeroed word avoids reading past the
    // end of the token.
    std::memcpy(&tail, p, n);
    return mixBytes(mixBytes(h ^ tail) * 0x94d049bb133111ebULL);
}

inline uint64_t headOf(const uint8_t *p, size_t n)
{
    uint64_t head = 0;
    std::memcpy(&head, p, n < 8 ? n : 8);
    return head;
}

inline uint32_t tagAndLengthOf(uint64_t hash, size_t length)
{
    // The length fits the low byte because build() and rankOf() both turn away more than 255
    // bytes. The tag takes hash bits 40 to 63 while the slot index takes the lowest bits, so
    // tokens that crowd around one slot still tend to differ in their tags.
    return (static_cast<uint32_t>(hash >> 32) & 0xffffff00U) | static_cast<uint32_t>(length);
}

// A token whose head and length matched: the bytes past the head decide.
inline bool tailsEqual(const uint8_t *stored, const uint8_t *bytes, size_t length)
{
    return length <= 8 || std::memcmp(stored + 8, bytes + 8, length - 8) == 0;
}

inline uint64_t pairKey(int left, int right)
{
    // Adding one keeps key 0 for free slots: ranks 0 and 5 give 1 in the high half and 6 in the
    // low half. Each pair has its own key, so a lookup compares keys alone.
    return (uint64_t(uint32_t(left) + 1) << 32) | (uint64_t(uint32_t(right) + 1));
}

} // namespace

void BpeRankTable::buildPairs()
{
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<uint8_t>(byte);
        m_byteRanks[byte] = rankOf(&b, 1);
    }
    // Every way a token splits into two tokens; a part is always a token, so
    // these are all the merges an encoding can ask for.
    std::vector<std::pair<uint64_t, int32_t>> pairs;
    for (size_t rank = 0; rank < m_lengths.size(); ++rank) {
        const size_t length = m_lengths[rank];
        // One byte cannot be split, and a length of 0 marks a rank without a token.
        if (length < 2)
            continue;
        const uint8_t *bytes = m_bytes.data() + m_offsets[rank];
        if (rankOf(bytes, length) != int(rank))
            continue; // a byte string given twice answers with its later rank
        // "abc" is tried as a + bc and as ab + c. Each split whose two parts are tokens adds its
        // own key, and they all lead to the rank of "abc".
        for (size_t split = 1; split < length; ++split) {
            const int left = rankOf(bytes, split);
            if (left < 0)
                continue;
            const int right = rankOf(bytes + split, length - split);
            if (right >= 0)
                pairs.emplace_back(pairKey(left, right), int32_t(rank));
        }
    }
    size_t capacity = 16;
    while (capacity < pairs.size() * 2)
        capacity *= 2;
    m_pairs.assign(capacity, PairSlot());
    m_pairMask = capacity - 1;
    for (const auto &[key, rank] : pairs) {
        for (uint64_t i = mixBytes(key) & m_pairMask;; i = (i + 1) & m_pairMask) {
            PairSlot &slot = m_pairs[i];
            if (slot.key == 0 || slot.key == key) {
                slot = {key, rank};
                break;
            }
        }
    }
    // Filled from the pair table so that it answers exactly as a merge of
    // the two bytes' ranks does.
    std::vector<int32_t> bytePairs(size_t(1) << 16, -1);
    // The first byte is the high half of the index: 0x61 followed by 0x62 is entry 0x6162.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second)
            bytePairs[(size_t(first) << 8) | size_t(second)] = mergedRank(m_byteRanks[first], m_byteRanks[second]);
    }
    m_bytePairRanks = std::move(bytePairs);
}

int BpeRankTable::mergedRank(int left, int right) const
{
    // A rank of -1 must not reach pairKey(), since adding one makes it 0 and two of them would
    // form the key of a free slot.
    if (left < 0 || right < 0 || m_pairs.empty())
        return -1;
    const uint64_t key = pairKey(left, right);
    for (uint64_t i = mixBytes(key) & m_pairMask;; i = (i + 1) & m_pairMask) {
        const PairSlot &slot = m_pairs[i];
        if (slot.key == key)
            return slot.rank;
        if (slot.key == 0)
            return -1;
    }
}

void BpeRankTable::build(const std::vector<QByteArray> &tokenBytes)
{
    size_t total = 0;
    for (const QByteArray &token : tokenBytes)
        total += token.size();
    m_bytes.clear();
    m_bytes.reserve(total);
    m_offsets.assign(tokenBytes.size(), 0);
    m_lengths.assign(tokenBytes.size(), 0);

    size_t capacity = 16;
    while (capacity < tokenBytes.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, Slot());
    m_mask = capacity - 1;

    for (size_t rank = 0; rank < tokenBytes.size(); ++rank) {
        const QByteArray &token = tokenBytes[rank];
        // A skipped entry keeps length 0 and gets no slot, so later tokens keep their ranks and
        // bytesOf() answers with an empty array.
        if (token.isEmpty() || token.size() > 255)
            continue;
        m_offsets[rank] = static_cast<uint32_t>(m_bytes.size());
        m_lengths[rank] = static_cast<uint8_t>(token.size());
        m_bytes.insert(m_bytes.end(), token.begin(), token.end());

        const auto *p = reinterpret_cast<const uint8_t *>(token.constData());
        const size_t length = token.size();
        const uint64_t h = hashTokenBytes(p, length);
        const uint32_t tagAndLength = tagAndLengthOf(h, length);
        const uint64_t head = headOf(p, length);
        for (uint64_t i = h & m_mask;; i = (i + 1) & m_mask) {
            Slot &slot = m_slots[i];
            if (slot.rankPlusOne == 0) {
                slot = {head, static_cast<uint32_t>(rank + 1), tagAndLength};
                break;
            }
            const uint32_t other = slot.rankPlusOne - 1;
            if (slot.tagAndLength == tagAndLength && slot.head == head &&
                tailsEqual(m_bytes.data() + m_offsets[other], p, length)) {
                // If the same bytes stand at ranks 3 and 9, the slot changes from 4 to 10 and
                // rankOf() answers 9, while bytesOf() still knows both ranks.
                slot.rankPlusOne = static_cast<uint32_t>(rank + 1);
                break;
            }
        }
    }
    buildPairs();
}

int BpeRankTable::rankOf(const uint8_t *bytes, size_t length) const
{
    // Longer input cannot be a token, and its length would spill into the tag. The check for an
    // empty table protects the slot access below before build() has run.
    if (length == 0 || length > 255 || m_slots.empty())
        return -1;
    const uint64_t h = hashTokenBytes(bytes, length);
    const uint32_t tagAndLength = tagAndLengthOf(h, length);
    const uint64_t head = headOf(bytes, length);
    for (uint64_t i = h & m_mask;; i = (i + 1) & m_mask) {
        const Slot &slot = m_slots[i];
        if (slot.rankPlusOne == 0)
            return -1;
        if (slot.tagAndLength == tagAndLength && slot.head == head) {
            const uint32_t rank = slot.rankPlusOne - 1;
            if (tailsEqual(m_bytes.data() + m_offsets[rank], bytes, length))
                return static_cast<int>(rank);
        }
    }
}

QByteArray BpeRankTable::bytesOf(int rank) const
{
    if (rank < 0 || rank >= size())
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()) + m_offsets[rank], m_lengths[rank]);
}

} // namespace orvane
