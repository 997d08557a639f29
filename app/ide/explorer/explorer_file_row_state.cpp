/*
 * Stores one row's selected flag and emits selectedChanged only when it flips.
 */
#include "app/ide/explorer/explorer_file_row_state.h"

namespace orvane {

void ExplorerFileRowState::applySelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit selectedChanged(selected);
}

} // namespace orvane
