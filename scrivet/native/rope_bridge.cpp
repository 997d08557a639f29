/*
 * Carries calls in unsigned offsets and QString over to the immutable RopeTree and back. Text goes
 * in as UTF-8 and comes out through one decoding helper, and offsets pass a saturating cast, so
 * that the tree's own clamping settles those beyond the text. Inserting and removing put a new
 * tree in place of the old one and raise the revision, which the line-start cache checks before it
 * answers. Replacing a range is built from those two writes and then works out the stored
 * selection.
 */
#include "scrivet/native/rope_bridge.h"

#include <QStringDecoder>

namespace orvane {

namespace {

// Saturates because a plain cast would turn a huge offset negative, and the tree would then clamp
// it to the start of the text rather than the end.
qint64 bridgeSigned(quint64 v) { return qint64(std::min<quint64>(v, quint64(std::numeric_limits<qint64>::max()))); }

// Exactly the rope's characters: QString::fromUtf8 and a decoder with the
// default flags drop a U+FEFF that starts the bytes, which would make a text,
// line or slice that starts with one a character shorter than the rope says.
QString bridgeText(const std::string &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

} // namespace

std::shared_ptr<RopeBridge> RopeBridge::create(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::make_shared<RopeBridge>(RopeTree::fromUtf8(std::string_view(utf8.constData(), size_t(utf8.size()))));
}

QString RopeBridge::getText() const { return bridgeText(m_tree.text()); }

void RopeBridge::insert(quint64 offset, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    ++m_revision;
    m_tree = m_tree.inserted(bridgeSigned(offset), std::string_view(utf8.constData(), size_t(utf8.size())));
}

void RopeBridge::remove(quint64 start, quint64 end)
{
    ++m_revision;
    m_tree = m_tree.removed(bridgeSigned(start), bridgeSigned(end));
}

SelectionState RopeBridge::replaceRangeAndUpdateSelection(quint64 start, quint64 end, const QString &text,
                                                          bool preserveOldCursor, quint64 oldBase,
                                                          quint64 oldExtent)
{
    const quint64 length = lenChars();
    start = std::min(start, length);
    end = std::clamp(end, start, length);
    remove(start, end);
    insert(start, text);
    // Measured from the tree because QString counts UTF-16 units, not characters. With 10
    // characters, replacing 2 to 5 by two characters leaves 9, so this is 9 + 3 - 10 = 2.
    const quint64 inserted = quint64(m_tree.lenChars()) + (end - start) - length;
    if (!preserveOldCursor) {
        m_selection = {start + inserted, start + inserted};
        return m_selection;
    }
    // Positions after the replaced range move with the text after it;
    // positions inside it fall back to its start.
    auto carry = [&](quint64 p) {
        // With 2 to 5 replaced by two characters, position 7 becomes 7 - 3 + 2 = 6 and position 3
        // becomes 2. In a pure insertion a position at the insertion point moves behind the new
        // text.
        if (p >= end)
            return p - (end - start) + inserted;
        return p > start ? start : p;
    };
    m_selection = {carry(oldBase), carry(oldExtent)};
    return m_selection;
}

QString RopeBridge::slice(quint64 start, quint64 end) const
{
    return bridgeText(m_tree.slice(bridgeSigned(start), bridgeSigned(end)));
}

QString RopeBridge::line(quint64 index) const { return bridgeText(m_tree.line(bridgeSigned(index))); }

quint64 RopeBridge::lineToChar(quint64 line) const
{
    // Any write may have moved the line starts, so all entries are reset before the first lookup
    // in a new revision.
    if (m_lineStartsRevision != m_revision) {
        m_lineStarts.fill(LineStart{});
        m_lineStartsRevision = m_revision;
    }
    for (const LineStart &entry : m_lineStarts) {
        if (entry.line == line)
            return entry.offset;
    }
    const quint64 offset = quint64(m_tree.lineToChar(bridgeSigned(line)));
    m_lineStarts[m_lineStartsNext] = {line, offset};
    // The slots are reused in turn, so the oldest answer is the one overwritten.
    m_lineStartsNext = (m_lineStartsNext + 1) % m_lineStarts.size();
    return offset;
}

quint64 RopeBridge::lineLength(quint64 line) const
{
    const quint64 lines = lenLines();
    // There is at least one line even in an empty text, so the subtraction cannot wrap.
    line = std::min(line, lines - 1);
    const quint64 end = line + 1 < lines ? lineToChar(line + 1) - 1 : lenChars();
    return end - lineToChar(line);
}

quint64 RopeBridge::charToLine(quint64 offset) const { return quint64(m_tree.charToLine(bridgeSigned(offset))); }

QString RopeBridge::charAt(quint64 offset) const { return slice(offset, offset + 1); }

QStringList RopeBridge::cachedLinesRange(quint64 firstLine, quint64 endLine) const
{
    const qint64 lines = m_tree.lenLines();
    const qint64 first = std::clamp<qint64>(bridgeSigned(firstLine), 0, lines);
    const qint64 last = std::clamp<qint64>(bridgeSigned(endLine), first, lines);
    if (first >= last)
        return {};
    const qint64 start = m_tree.lineToChar(first);
    // Stops before the last line's break; including it would make the split return an extra empty
    // string.
    const qint64 end = m_tree.lineToChar(last - 1) + m_tree.lineLength(last - 1);
    return bridgeText(m_tree.slice(start, end)).split(QLatin1Char('\n'));
}

} // namespace orvane
