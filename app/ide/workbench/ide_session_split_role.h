#pragma once

namespace orvane {

// Which panes a split separates, leading first.
enum class IdeSessionSplitRole {
    explorerEditor,  // explorer | editor
    editorAssistant, // workspace (explorer and editor) | AI panel
    explorerAi,      // explorer | AI panel
    aiExplorer,      // AI panel | explorer
    editorTrailing,  // side panels | editor
    editorLeading,   // editor | side panels
};

} // namespace orvane
