/*
 * Describes text edits as immutable values that can be reversed and, where they fit, joined with a
 * later edit. The base class carries what the kinds share: a time and the cursors on both sides.
 * Insertions and deletions add an offset and a text, a replacement holds the old and the new text,
 * and a compound groups other operations. Pointers to const let one operation sit in several lists
 * without being copied.
 */
#pragma once

#include "scrivet/core/editor_selection.h"

#include <QList>
#include <QString>

#include <memory>

namespace orvane {

// A secondary cursor as {line, character}.
struct MultiCursorPosition {
    qint64 line = 0;
    qint64 character = 0;
    // Compares both fields, which also lets whole cursor lists be compared with ==.
    friend bool operator==(const MultiCursorPosition &, const MultiCursorPosition &) = default;
};
using MultiCursorList = QList<MultiCursorPosition>;

// One recorded edit. Operations are immutable; merging builds a new one.
// Offsets and text lengths count Unicode scalars.
class EditOperation : public std::enable_shared_from_this<EditOperation> {
public:
    using Ptr = std::shared_ptr<const EditOperation>;
    enum class Kind { Insert, Delete, Replace, Compound };

    // The cursor state on each side of the edit. Reversing the text alone would not bring the
    // caret back, so undo needs the before half and redo the after half.
    struct Context {
        EditorSelection selectionBefore;
        EditorSelection selectionAfter;
        MultiCursorList multiCursorsBefore;
        MultiCursorList multiCursorsAfter;
    };

    virtual ~EditOperation() = default;

    Kind kind() const { return m_kind; }
    const EditorSelection &selectionBefore() const { return m_context.selectionBefore; }
    const EditorSelection &selectionAfter() const { return m_context.selectionAfter; }
    const MultiCursorList &multiCursorsBefore() const { return m_context.multiCursorsBefore; }
    const MultiCursorList &multiCursorsAfter() const { return m_context.multiCursorsAfter; }
    const Context &context() const { return m_context; }
    qint64 timestamp() const { return m_timestamp; }

    virtual Ptr inverse() const = 0;
    // Replacements and compounds override neither this nor mergeWith, so they get the base class's
    // answer; insertions and deletions bring their own rules.
    virtual bool canMergeWith(const EditOperation &later) const;
    // The merged operation; the earlier one unchanged when `later` does not fit.
    virtual Ptr mergeWith(const EditOperation &later) const;
    virtual QString toString() const = 0;

    // The context of an inverse: before and after exchanged.
    static Context swapped(const Context &context);

protected:
    EditOperation(Kind kind, Context context, qint64 timestamp);
    // Merge window and line-break rule shared by insertions and deletions.
    bool withinMergeWindow(const EditOperation &later, const QString &ownText, const QString &laterText) const;

private:
    Kind m_kind;
    Context m_context;
    qint64 m_timestamp;
};

// An insertion or deletion: a text at an offset.
class OffsetTextOperation : public EditOperation {
public:
    qint64 offset() const { return m_offset; }
    const QString &text() const { return m_text; }

protected:
    // A timestamp of -1 takes the time of construction.
    OffsetTextOperation(Kind kind, qint64 offset, QString text, Context context, qint64 timestamp)
        : EditOperation(kind, std::move(context), timestamp), m_offset(offset), m_text(std::move(text))
    {
    }

private:
    qint64 m_offset;
    // Its QString size can exceed the number of offsets it spans: "a" followed by U+1F600 has size
    // 3 but covers 2 offsets, so an end offset must come from the scalar count.
    QString m_text;
};

class InsertOperation final : public OffsetTextOperation {
public:
    InsertOperation(qint64 offset, QString text, Context context, qint64 timestamp = -1)
        : OffsetTextOperation(Kind::Insert, offset, std::move(text), std::move(context), timestamp)
    {
    }
    Ptr inverse() const override;
    bool canMergeWith(const EditOperation &later) const override;
    Ptr mergeWith(const EditOperation &later) const override;
    QString toString() const override;
};

// Keeps the removed text itself, not just a length, because the inverse has to put it back.
// Removing "abc" at offset 4 takes scalars 4, 5 and 6.
class DeleteOperation final : public OffsetTextOperation {
public:
    DeleteOperation(qint64 offset, QString text, Context context, qint64 timestamp = -1)
        : OffsetTextOperation(Kind::Delete, offset, std::move(text), std::move(context), timestamp)
    {
    }
    Ptr inverse() const override;
    bool canMergeWith(const EditOperation &later) const override;
    Ptr mergeWith(const EditOperation &later) const override;
    QString toString() const override;
};

// Both texts start at the same offset, so reversing needs no shift. Replacing "ab" at 10 with
// "xyz" covers 10 to 12 before and 10 to 13 after, ends excluded.
class ReplaceOperation final : public EditOperation {
public:
    ReplaceOperation(qint64 start, QString oldText, QString newText, Context context);
    qint64 start() const { return m_start; }
    const QString &oldText() const { return m_oldText; }
    const QString &newText() const { return m_newText; }

    Ptr inverse() const override;
    QString toString() const override;

private:
    qint64 m_start;
    QString m_oldText;
    QString m_newText;
};

class CompoundOperation final : public EditOperation {
public:
    CompoundOperation(QList<Ptr> operations, Context context, qint64 timestamp = -1);
    const QList<Ptr> &operations() const { return m_operations; }

    Ptr inverse() const override;
    QString toString() const override;

private:
    QList<Ptr> m_operations;
};

} // namespace orvane
