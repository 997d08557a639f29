/*
 * Edit steps that can be inverted and, for runs of typing or deleting, joined into one. Each
 * operation holds its text, its offset and the selections before and after; inverse() builds a new
 * operation with the two sides exchanged. A caller asks canMergeWith() first and then mergeWith(),
 * which also returns a new operation and leaves both originals as they were. Offsets and lengths
 * are counted in scalars, not in UTF-16 units.
 */
#include "scrivet/core/edit_operation.h"

#include "scrivet/core/scalar_text.h"
#include "scrivet/core/scrivet_host.h"

namespace orvane {

namespace {

constexpr qint64 kMergeWindowMs = 500;

// A negative timestamp stands for "now", read from the host's clock; zero is taken as a real time.
qint64 operationNow(qint64 timestamp) { return timestamp >= 0 ? timestamp : ScrivetHost::clock().nowMs(); }

bool operationIsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The limit applies to the kept text, not to the result: 25 characters cut at 20 give 23 with the
// dots.
QString operationCut(const QString &text, qint64 scalars)
{
    if (ScalarText::length(text) <= scalars)
        return text;
    return ScalarText::left(text, scalars) + QStringLiteral("...");
}

} // namespace

EditOperation::EditOperation(Kind kind, Context context, qint64 timestamp)
    : m_kind(kind), m_context(std::move(context)), m_timestamp(operationNow(timestamp))
{
}

// The inverse runs from the state after the edit back to the state before it, so its selections
// and cursors trade places.
EditOperation::Context EditOperation::swapped(const Context &context)
{
    return {context.selectionAfter, context.selectionBefore, context.multiCursorsAfter, context.multiCursorsBefore};
}

bool EditOperation::canMergeWith(const EditOperation &) const { return false; }

// shared_from_this() needs the operation to be owned by a shared_ptr already; one created on the
// stack cannot be merged.
EditOperation::Ptr EditOperation::mergeWith(const EditOperation &) const { return shared_from_this(); }

bool EditOperation::withinMergeWindow(const EditOperation &later, const QString &ownText,
                                      const QString &laterText) const
{
    // A gap of exactly 500 ms still merges. A line break in either text keeps the steps apart, so
    // typed lines are undone separately.
    if (std::abs(later.timestamp() - timestamp()) > kMergeWindowMs)
        return false;
    return !ownText.contains(QLatin1Char('\n')) && !laterText.contains(QLatin1Char('\n'));
}

EditOperation::Ptr InsertOperation::inverse() const
{
    return std::make_shared<DeleteOperation>(offset(), text(), swapped(context()));
}

bool InsertOperation::canMergeWith(const EditOperation &later) const
{
    if (later.kind() != Kind::Insert)
        return false;
    const auto &next = static_cast<const InsertOperation &>(later);
    if (!withinMergeWindow(later, text(), next.text()))
        return false;
    // The later text must start where this one ends: after "ab" inserted at 5, only an insertion
    // at 7 continues the run.
    if (next.offset() != offset() + ScalarText::length(text()))
        return false;
    // Also keeps back() and front() below from being called on an empty string.
    if (text().isEmpty() || next.text().isEmpty())
        return true;
    // A run of blanks and a run of other characters are separate steps.
    return operationIsBlank(text().back()) == operationIsBlank(next.text().front());
}

EditOperation::Ptr InsertOperation::mergeWith(const EditOperation &later) const
{
    // The cast is unchecked, so canMergeWith() must have accepted `later` first.
    const auto &next = static_cast<const InsertOperation &>(later);
    return std::make_shared<InsertOperation>(
        offset(), text() + next.text(),
        Context{selectionBefore(), later.selectionAfter(), multiCursorsBefore(), later.multiCursorsAfter()},
        later.timestamp());
}

QString InsertOperation::toString() const
{
    return QStringLiteral("Insert(%1, \"%2\")").arg(offset()).arg(operationCut(text(), 20));
}

EditOperation::Ptr DeleteOperation::inverse() const
{
    return std::make_shared<InsertOperation>(offset(), text(), swapped(context()));
}

bool DeleteOperation::canMergeWith(const EditOperation &later) const
{
    if (later.kind() != Kind::Delete)
        return false;
    const auto &next = static_cast<const DeleteOperation &>(later);
    if (!withinMergeWindow(later, text(), next.text()))
        return false;
    // The first case is deleting backwards, where the next text ends at this offset; the second is
    // deleting forwards, where the offset stays put.
    return next.offset() == offset() - ScalarText::length(next.text()) || next.offset() == offset();
}

EditOperation::Ptr DeleteOperation::mergeWith(const EditOperation &later) const
{
    if (later.kind() != Kind::Delete)
        return shared_from_this();
    const auto &next = static_cast<const DeleteOperation &>(later);
    const Context merged{selectionBefore(), later.selectionAfter(), multiCursorsBefore(), later.multiCursorsAfter()};
    // Backwards, the later text stood in front: "c" deleted at 7, then "b" at 6, becomes "bc" at
    // 6. Forwards it stood behind: "a" at 5, then "b" at 5, becomes "ab" at 5. Joining them the
    // other way round would make undo restore scrambled text.
    if (next.offset() == offset() - ScalarText::length(next.text()))
        return std::make_shared<DeleteOperation>(next.offset(), next.text() + text(), merged, later.timestamp());
    if (next.offset() == offset())
        return std::make_shared<DeleteOperation>(offset(), text() + next.text(), merged, later.timestamp());
    return shared_from_this();
}

QString DeleteOperation::toString() const
{
    return QStringLiteral("Delete(%1, \"%2\")").arg(offset()).arg(operationCut(text(), 20));
}

// The -1 stamps the operation with the current time, so an inverse carries the time it was made,
// not that of the edit it reverts.
ReplaceOperation::ReplaceOperation(qint64 start, QString oldText, QString newText, Context context)
    : EditOperation(Kind::Replace, std::move(context), -1), m_start(start), m_oldText(std::move(oldText)),
      m_newText(std::move(newText))
{
}

EditOperation::Ptr ReplaceOperation::inverse() const
{
    return std::make_shared<ReplaceOperation>(m_start, m_newText, m_oldText, swapped(context()));
}

QString ReplaceOperation::toString() const
{
    // Both texts go into one arg() call, which fills the two places at once; with separate calls,
    // a "%3" inside the old text would be taken for a place marker.
    return QStringLiteral("Replace(%1, \"%2\" -> \"%3\")")
        .arg(m_start)
        .arg(operationCut(m_oldText, 10), operationCut(m_newText, 10));
}

CompoundOperation::CompoundOperation(QList<Ptr> operations, Context context, qint64 timestamp)
    : EditOperation(Kind::Compound, std::move(context), timestamp), m_operations(std::move(operations))
{
}

EditOperation::Ptr CompoundOperation::inverse() const
{
    QList<Ptr> inverses;
    inverses.reserve(m_operations.size());
    // Each part's offsets assume that the parts before it are applied, so undoing starts from the
    // last. After "a" at 0 and "b" at 1, "b" must be removed at 1 while "a" is still there.
    for (auto it = m_operations.crbegin(); it != m_operations.crend(); ++it)
        inverses.append((*it)->inverse());
    return std::make_shared<CompoundOperation>(std::move(inverses), swapped(context()));
}

QString CompoundOperation::toString() const
{
    return QStringLiteral("Compound(%1 operations)").arg(m_operations.size());
}

} // namespace orvane
