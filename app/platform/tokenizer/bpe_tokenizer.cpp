/*
 * Turns text into token ranks by cutting its UTF-8 bytes into pieces with a PCRE2 pattern and
 * merging the bytes of each piece through a BpeRankTable. forEncoding() loads one encoder per
 * encoding through fromResource(), which parses the resource, builds the rank table and compiles
 * the pattern. encode() and countTokens() share forEachToken(), which first tries a piece as one
 * token, then merges short pieces in stack arrays and longer ones with a linked list and a heap.
 * Encoding only reads the encoder; its scratch space belongs to the thread or the call, so threads
 * can share one encoder.
 */
#include "app/platform/tokenizer/bpe_tokenizer.h"

#include "app/core/errors.h"

#include <QFile>

// Must be defined before the header, which picks its function names by it. With 8, patterns and
// subjects are bytes and match offsets are byte offsets.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace orvane {
namespace {

// Matching state of one thread, shared by every encoding: a JIT stack large
// enough for long runs of one character class, and room for one match.
struct BpeMatchState {
    pcre2_jit_stack *jitStack = nullptr;
    pcre2_match_context *context = nullptr;
    pcre2_match_data *data = nullptr;

    BpeMatchState()
    {
        jitStack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        context = pcre2_match_context_create(nullptr);
        // Without an assigned stack, JIT code has only 32 KiB of machine stack to work in; this
        // one can grow to 8 MiB.
        if (context && jitStack)
            pcre2_jit_stack_assign(context, nullptr, jitStack);
        // One offset pair is enough, since only the start and end of the whole match are read.
        data = pcre2_match_data_create(1, nullptr);
    }
    ~BpeMatchState()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(jitStack);
    }
};

BpeMatchState &bpeMatchState()
{
    // Concurrent matches must not share match data or a JIT stack, so each thread makes its own at
    // its first encoding and keeps it until it exits.
    thread_local BpeMatchState state;
    return state;
}

// Pending merge of the part starting at `start` with the next part, which
// ends at `end`; ordered by rank, then leftmost.
struct BpeCandidate {
    // One integer comparison gives the merge order: rank 5 at start 9 comes after rank 5 at start
    // 2 but before rank 6 at start 0.
    uint64_t key; // rank << 32 | start
    // Takes no part in the ordering; it reveals candidates that an earlier merge has made stale.
    uint32_t end;
    bool operator>(const BpeCandidate &other) const { return key > other.key; }
};

// Reused buffers for merging the pieces of one text.
struct BpeMergeBuffers {
    // A part is named by the position of its first byte. `next` holds the start of the following
    // part, or the piece length after the last one.
    std::vector<uint32_t> next;
    std::vector<uint32_t> prev;
    std::vector<uint8_t> alive;
    // The rank of the part starting at each position.
    std::vector<int32_t> ranks;
    std::vector<BpeCandidate> heap;
};

// Most pieces of a text are a few bytes long. For them a scan for the
// lowest-ranked neighbouring pair in arrays on the stack costs less than the
// heap the long pieces need, and merges in the same order: lowest rank first,
// the leftmost of equal ranks.
constexpr uint32_t kShortPieceLength = 48;

// Needs 1 <= n <= kShortPieceLength, as the arrays are fixed and pairRanks[n - 1] is written. The
// first `count` entries of both arrays describe the parts that remain, in order.
template<bool wantRanks, typename Sink>
void mergeShortPiece(const BpeRankTable &table, const uint8_t *piece, uint32_t n, Sink &sink)
{
    int32_t ranks[kShortPieceLength];
    // The rank the part at i and the part after it merge into, else none.
    uint32_t pairRanks[kShortPieceLength];
    constexpr uint32_t kNoMerge = 0xffffffffU;
    const auto pairRank = [&](uint32_t i, uint32_t count) {
        if (i + 1 >= count)
            return kNoMerge;
        const int rank = table.mergedRank(ranks[i], ranks[i + 1]);
        return rank < 0 ? kNoMerge : uint32_t(rank);
    };
    // A byte that is no token itself gets -1, and mergedRank() then joins it with nothing.
    for (uint32_t i = 0; i < n; ++i)
        ranks[i] = table.byteRank(piece[i]);
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const int rank = table.bytePairRank(piece[i], piece[i + 1]);
        pairRanks[i] = rank < 0 ? kNoMerge : uint32_t(rank);
    }
    pairRanks[n - 1] = kNoMerge;
    uint32_t count = n;
    for (;;) {
        uint32_t best = kNoMerge;
        uint32_t at = 0;
        for (uint32_t i = 0; i + 1 < count; ++i) {
            // The strict comparison keeps the leftmost of equal ranks: in "aaa" with the token
            // "aa", the pair at 0 is merged, not the one at 1.
            if (pairRanks[i] < best) {
                best = pairRanks[i];
                at = i;
            }
        }
        if (best == kNoMerge)
            break;
        // The rank that decided the order is also the rank of the merged token. The part after
        // `at` is then removed by shifting the rest down by one.
        ranks[at] = int32_t(best);
        for (uint32_t i = at + 1; i + 1 < count; ++i) {
            ranks[i] = ranks[i + 1];
            pairRanks[i] = pairRanks[i + 1];
        }
        --count;
        // Only the two pairs that touch the merged part have changed. `count` is lowered first so
        // that a merged part in last place gets kNoMerge.
        pairRanks[at] = pairRank(at, count);
        if (at > 0)
            pairRanks[at - 1] = pairRank(at - 1, count);
    }
    for (uint32_t i = 0; i < count; ++i)
        sink(wantRanks ? ranks[i] : -1);
}

uint32_t readU32(const QByteArray &data, qsizetype &at)
{
    if (at + 4 > data.size())
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("tokenizer resource is cut short"));
    uint32_t value = 0;
    // The lowest byte comes first: 01 02 00 00 reads as 513.
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(data[at + i])) << (8 * i);
    at += 4;
    return value;
}

} // namespace

struct BpeTokenizer::Pattern {
    pcre2_code *code = nullptr;
    ~Pattern() { pcre2_code_free(code); }
};

// The constructor and destructor are defined here, where Pattern is complete, because
// std::unique_ptr cannot delete an incomplete type.
BpeTokenizer::BpeTokenizer() = default;
BpeTokenizer::~BpeTokenizer() = default;

// Layout: a four-byte mark, the format number, the pattern length and pattern, the token count,
// then for each token a length byte and its bytes. With a 10-byte pattern the count stands at
// offset 22. A token's position in the list is its rank.
std::unique_ptr<BpeTokenizer> BpeTokenizer::fromResource(const QByteArray &resource)
{
    qsizetype at = 0;
    if (!resource.startsWith("OBPE"))
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("not a tokenizer resource"));
    at = 4;
    if (readU32(resource, at) != 1)
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("unknown tokenizer resource format"));
    const uint32_t patternLength = readU32(resource, at);
    if (at + qsizetype(patternLength) > resource.size())
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("tokenizer resource is cut short"));
    const QByteArray patternText = resource.mid(at, patternLength);
    at += patternLength;
    const uint32_t count = readU32(resource, at);
    std::vector<QByteArray> tokens(count);
    for (uint32_t rank = 0; rank < count; ++rank) {
        if (at >= resource.size())
            throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("tokenizer resource is cut short"));
        const int length = uint8_t(resource[at++]);
        if (at + length > resource.size())
            throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("tokenizer resource is cut short"));
        // A length of 0 leaves an empty entry, which uses up a rank without giving it a token.
        tokens[rank] = resource.mid(at, length);
        at += length;
    }

    std::unique_ptr<BpeTokenizer> tokenizer(new BpeTokenizer());
    tokenizer->m_ranks.build(tokens);
    tokenizer->m_pattern = std::make_unique<Pattern>();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // PCRE2_UTF makes the pattern match whole characters rather than bytes, and PCRE2_UCP makes
    // classes such as \w follow Unicode properties.
    tokenizer->m_pattern->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(patternText.constData()),
                                               PCRE2_SIZE(patternText.size()), PCRE2_UTF | PCRE2_UCP, &errorCode,
                                               &errorOffset, nullptr);
    if (!tokenizer->m_pattern->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        throw OrvaneError(OrvaneError::Kind::Format,
                          QStringLiteral("tokenizer pattern does not compile at %1: %2")
                              .arg(errorOffset)
                              .arg(QString::fromUtf8(reinterpret_cast<const char *>(message))));
    }
    // Without JIT the interpreter still matches, only slower.
    pcre2_jit_compile(tokenizer->m_pattern->code, PCRE2_JIT_COMPLETE);
    return tokenizer;
}

const BpeTokenizer &BpeTokenizer::forEncoding(Encoding encoding)
{
    static std::once_flag onceFlags[2];
    static std::unique_ptr<BpeTokenizer> encoders[2];
    const int index = encoding == Encoding::cl100kBase ? 0 : 1;
    // Concurrent first callers wait here for one load. If loading throws, the flag stays unset and
    // the next call tries again.
    std::call_once(onceFlags[index], [&] {
        const QString path = encoding == Encoding::cl100kBase ? QStringLiteral(":/tokenizer/cl100k_base.bpe")
                                                              : QStringLiteral(":/tokenizer/o200k_base.bpe");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("tokenizer resource %1 is missing").arg(path));
        encoders[index] = fromResource(file.readAll());
    });
    return *encoders[index];
}

template<bool wantRanks, typename Sink>
void BpeTokenizer::forEachToken(QStringView text, Sink &&sink) const
{
    const QByteArray utf8 = text.toUtf8();
    const auto *subject = reinterpret_cast<const uint8_t *>(utf8.constData());
    const auto length = PCRE2_SIZE(utf8.size());
    BpeMatchState &state = bpeMatchState();
    BpeMergeBuffers buffers;

    const auto mergePiece = [&](const uint8_t *piece, uint32_t n) {
        // A piece that is a token as a whole skips merging. The sink gets its rank even without
        // wantRanks; a counting sink ignores it.
        const int whole = m_ranks.rankOf(piece, n);
        if (whole >= 0) {
            sink(whole);
            return;
        }
        if (n <= kShortPieceLength) {
            mergeShortPiece<wantRanks>(m_ranks, piece, n, sink);
            return;
        }
        // The buffers keep their capacity from one long piece to the next; the entries in use are
        // filled anew for each piece.
        auto &next = buffers.next;
        auto &prev = buffers.prev;
        auto &alive = buffers.alive;
        auto &ranks = buffers.ranks;
        auto &heap = buffers.heap;
        next.resize(n + 1);
        prev.resize(n + 1);
        ranks.resize(n);
        alive.assign(n, 1);
        heap.clear();
        for (uint32_t i = 0; i < n; ++i) {
            next[i] = i + 1;
            prev[i] = i == 0 ? 0 : i - 1;
            ranks[i] = m_ranks.byteRank(piece[i]);
        }
        // Every part is a token, so the rank of two parts joined is a lookup
        // of their two ranks, not of their bytes.
        const auto pushRank = [&](uint32_t start, int rank, uint32_t end) {
            if (rank < 0)
                return;
            heap.push_back({(uint64_t(uint32_t(rank)) << 32) | start, end});
            // std::greater turns the standard max-heap around, so the lowest key is at the front.
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
        };
        const auto pushPair = [&](uint32_t start) {
            const uint32_t mid = next[start];
            if (mid >= n)
                return;
            pushRank(start, m_ranks.mergedRank(ranks[start], ranks[mid]), next[mid]);
        };
        for (uint32_t i = 0; i + 1 < n; ++i)
            pushRank(i, m_ranks.bytePairRank(piece[i], piece[i + 1]), i + 2);
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            const BpeCandidate candidate = heap.back();
            heap.pop_back();
            const auto start = uint32_t(candidate.key & 0xffffffffU);
            // Merges leave outdated candidates in the heap, and they are dropped here. In "abc",
            // once b and c are joined, the candidate for "ab" ends at 2 but the part after a now
            // ends at 3. When start and end both agree, the joined bytes are the same, so the
            // stored rank still holds.
            if (!alive[start] || next[start] >= n || next[next[start]] != candidate.end)
                continue;
            const uint32_t absorbed = next[start];
            alive[absorbed] = 0;
            next[start] = next[absorbed];
            // Must be set before the pushPair() calls below, which look up the new neighbours by
            // this rank.
            ranks[start] = int32_t(candidate.key >> 32);
            if (next[start] < n)
                prev[next[start]] = start;
            if (start > 0)
                pushPair(prev[start]);
            pushPair(start);
        }
        // Position 0 always starts a part, since only a part with one before it can be absorbed.
        for (uint32_t i = 0; i < n; i = next[i])
            sink(wantRanks ? ranks[i] : -1);
    };

    PCRE2_SIZE offset = 0;
    uint32_t options = 0; // the first match checks the UTF-8 once
    while (offset < length) {
        // The whole subject is passed with an offset, not a shortened copy, so that lookbehinds
        // can see the bytes before the offset.
        const int rc = pcre2_match(m_pattern->code, subject, length, offset, options, state.data, state.context);
        options = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH)
            break; // what is left matches no piece and has no token
        // A pattern with capture groups gives 0, as the match data has room for one pair only.
        // That is still a match.
        if (rc < 0)
            throw OrvaneError(OrvaneError::Kind::State,
                              QStringLiteral("tokenizer pattern failed to match (PCRE2 error %1)").arg(rc));
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(state.data);
        const PCRE2_SIZE begin = ovector[0];
        const PCRE2_SIZE end = ovector[1];
        // Bytes between the offset and `begin` belong to no piece and give no token.
        if (end > begin)
            mergePiece(subject + begin, uint32_t(end - begin));
        if (end > offset) {
            offset = end;
        } else {
            // An empty match: step over one character.
            offset = end + 1;
            // Bytes of the form 10xxxxxx continue a character. An empty match before a two-byte
            // character at offset 4 moves on to 6; stopping at 5 would break the rule that offsets
            // lie on character starts, which PCRE2 no longer checks.
            while (offset < length && (subject[offset] & 0xc0) == 0x80)
                ++offset;
        }
    }
}

std::vector<int> BpeTokenizer::encode(QStringView text) const
{
    std::vector<int> tokens;
    forEachToken<true>(text, [&](int rank) { tokens.push_back(rank); });
    return tokens;
}

qint64 BpeTokenizer::countTokens(QStringView text) const
{
    qint64 count = 0;
    forEachToken<false>(text, [&](int) { ++count; });
    return count;
}

QByteArray BpeTokenizer::decodeBytes(const std::vector<int> &tokens) const
{
    QByteArray bytes;
    // An unknown rank adds nothing. A token may end inside a UTF-8 character, so the result is
    // bytes and not text.
    for (int token : tokens)
        bytes += m_ranks.bytesOf(token);
    return bytes;
}

} // namespace orvane
