/*
 * Converts selections between the editor's signed offsets and the core's unsigned ones, leaving
 * base and extent unsorted.
 */
#include "scrivet/native/rope.h"

#include "scrivet/core/editor_selection.h"

namespace orvane {

EditorSelection Rope::selection() const
{
    const SelectionState s = m_handle->selection();
    return EditorSelection(toSigned(s.base), toSigned(s.extent));
}

void Rope::setSelection(const EditorSelection &selection)
{
    // A negative offset is passed on as 0.
    m_handle->setSelection(toUnsigned(selection.baseOffset), toUnsigned(selection.extentOffset));
}

} // namespace orvane
