#pragma once

#include <QString>

namespace orvane {

// The six arrangements of explorer, editor and AI panel, left to right.
enum class IdeWorkspaceLayoutMode {
    explorerEditorAi,
    explorerAiEditor,
    editorExplorerAi,
    editorAiExplorer,
    aiExplorerEditor,
    aiEditorExplorer,
};

// What a split does with its leading width when its box changes width.
enum class IdeSplitResizePolicy { symmetric, flexLeading };

// Every split of the workbench takes the standard minimums.
enum class IdeSplitLeadingMinMode { standard };

QString toString(IdeWorkspaceLayoutMode mode);
QString toString(IdeSplitResizePolicy policy);
QString toString(IdeSplitLeadingMinMode mode);

} // namespace orvane
