#include "app/core/string_arena.h"

#include <algorithm>
#include <cstring>

namespace orvane {
namespace {

// A string over `units` units at `at` inside the block `block` holds: a copy
// of the block's handle takes a reference to it, narrowed to the piece.
QString sliceOf(const QString &block, const char16_t *at, qsizetype units)
{
    QString::DataPointer slice = block.data_ptr();
    slice.ptr = const_cast<char16_t *>(at);
    slice.size = units;
    return QString(std::move(slice));
}

} // namespace

qsizetype StringArena::unitsFor(QStringView piece)
{
    return piece.isEmpty() ? 0 : piece.size() + 1;
}

QString StringArena::add(QStringView head, QStringView tail)
{
    const qsizetype units = head.size() + tail.size();
    if (units == 0)
        return head.toString();
    if (units + 1 > m_room - m_used) {
        m_room = std::max(m_blockUnits, units + 1);
        m_block = QString(m_room, Qt::Uninitialized);
        // Written through this pointer only while the arena is the block's
        // only owner, or into room no string handed out covers: writing
        // through the shared string itself would copy it out.
        m_begin = reinterpret_cast<char16_t *>(m_block.data());
        m_used = 0;
    }
    char16_t *const at = m_begin + m_used;
    if (!head.isEmpty())
        std::memcpy(at, head.utf16(), size_t(head.size()) * sizeof(char16_t));
    if (!tail.isEmpty())
        std::memcpy(at + head.size(), tail.utf16(), size_t(tail.size()) * sizeof(char16_t));
    at[units] = u'\0';
    m_used += units + 1;
    return sliceOf(m_block, at, units);
}

QString StringArena::tailOf(const QString &text, qsizetype units)
{
    if (units >= text.size())
        return text;
    // A string over borrowed bytes has no block to share.
    if (units <= 0 || text.data_ptr().d == nullptr)
        return text.right(units);
    return sliceOf(text, reinterpret_cast<const char16_t *>(text.constData()) + (text.size() - units), units);
}

} // namespace orvane
