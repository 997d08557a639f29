/*
 * Keeps the shown pane and the selected screen in step: a tool reaches setPane through
 * paneForTool, and setPane updates the selection before listeners hear of the change.
 */
#include "app/design/controller_design_preview.h"

namespace orvane {

void ControllerDesignPreview::setPane(DesignCanvasPane pane)
{
    if (pane == m_pane)
        return;
    m_pane = pane;
    // The style guide id is selected together with its pane; leaving for live clears that id
    // alone.
    if (pane == DesignCanvasPane::styleGuide)
        m_selectedScreenId = styleGuideScreenId;
    else if (m_selectedScreenId == styleGuideScreenId)
        m_selectedScreenId.reset();
    if (!m_disposed)
        notifyListeners();
}

std::optional<DesignCanvasPane> ControllerDesignPreview::paneForTool(DesignCanvasTool tool)
{
    switch (tool) {
    case DesignCanvasTool::image:
        return DesignCanvasPane::live;
    case DesignCanvasTool::palette:
        return DesignCanvasPane::styleGuide;
    default:
        return std::nullopt;
    }
}

void ControllerDesignPreview::activateTool(DesignCanvasTool tool)
{
    if (const std::optional<DesignCanvasPane> pane = paneForTool(tool))
        setPane(*pane);
}

bool ControllerDesignPreview::isToolSelected(DesignCanvasTool tool) const
{
    // An empty optional equals no pane, so select and text never read as selected.
    return paneForTool(tool) == m_pane;
}

void ControllerDesignPreview::dispose()
{
    m_disposed = true;
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

} // namespace orvane
