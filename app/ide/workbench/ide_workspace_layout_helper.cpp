/*
 * Names the workspace layout enums as text and reads a zone order as a layout mode or as the side
 * the AI panel takes.
 */
#include "app/ide/workbench/ide_workspace_layout_helper.h"

#include <QStringList>

#include <array>
#include <utility>

namespace orvane {

QString toString(IdeWorkspaceLayoutMode mode)
{
    // Indexed by the enumerator's value, so the names must stay in declaration order:
    // editorAiExplorer is 3 and picks the fourth entry. A value past the end makes at() throw.
    static const std::array<const char *, 6> names = {"explorerEditorAi", "explorerAiEditor", "editorExplorerAi",
                                                      "editorAiExplorer", "aiExplorerEditor", "aiEditorExplorer"};
    return QStringLiteral("IdeWorkspaceLayoutMode.") + QString::fromLatin1(names.at(std::size_t(mode)));
}

QString toString(IdeSplitResizePolicy policy)
{
    return policy == IdeSplitResizePolicy::symmetric ? QStringLiteral("IdeSplitResizePolicy.symmetric")
                                                     : QStringLiteral("IdeSplitResizePolicy.flexLeading");
}

// The parameter is unnamed because the enum has one value; a second one would need a real choice
// here.
QString toString(IdeSplitLeadingMinMode)
{
    return QStringLiteral("IdeSplitLeadingMinMode.standard");
}

// Joins the zones' storage ids into one key and looks it up: ai, editor, explorer becomes
// "ai,editor,explorer" and gives aiEditorExplorer. The table's spellings must therefore match
// toStorageId.
IdeWorkspaceLayoutMode IdeWorkspaceLayoutHelper::modeFor(const QList<IdeLayoutZoneId> &order)
{
    QStringList names;
    for (IdeLayoutZoneId zone : order)
        names.append(toStorageId(zone));
    const QString joined = names.join(QLatin1Char(','));
    static const std::array<std::pair<const char *, IdeWorkspaceLayoutMode>, 6> modes = {{
        {"explorer,editor,ai", IdeWorkspaceLayoutMode::explorerEditorAi},
        {"explorer,ai,editor", IdeWorkspaceLayoutMode::explorerAiEditor},
        {"editor,explorer,ai", IdeWorkspaceLayoutMode::editorExplorerAi},
        {"editor,ai,explorer", IdeWorkspaceLayoutMode::editorAiExplorer},
        {"ai,explorer,editor", IdeWorkspaceLayoutMode::aiExplorerEditor},
        {"ai,editor,explorer", IdeWorkspaceLayoutMode::aiEditorExplorer},
    }};
    for (const auto &[name, mode] : modes) {
        if (joined == QLatin1String(name))
            return mode;
    }
    return IdeWorkspaceLayoutMode::explorerEditorAi;
}

bool IdeWorkspaceLayoutHelper::designAiOnLeft(const QList<IdeLayoutZoneId> &order)
{
    const qsizetype ai = order.indexOf(IdeLayoutZoneId::ai);
    const qsizetype editor = order.indexOf(IdeLayoutZoneId::editor);
    // The default order has ai at 2 and editor at 1, so the answer is false. With ai missing, −1
    // is below any found editor position and the answer is true.
    return ai < editor;
}

} // namespace orvane
