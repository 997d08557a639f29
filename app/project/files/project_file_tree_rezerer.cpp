/*
 * Builds the explorer's tree from a flat path list in two passes. buildFromPaths first merges the
 * paths, segment by segment, into a mutable tree whose children are keyed by name, so paths that
 * share a folder share its node. freezeTreeNode then copies that tree recursively into plain value
 * nodes and sorts each level with treeNodeBefore, which asks _rootFilePinOrder for the rank of a
 * file name. No state outlives a call apart from the constant rank table.
 */
#include "app/project/files/project_file_tree_rezerer.h"

#include <algorithm>
#include <map>
#include <memory>

namespace orvane {

namespace {

// The children are held by pointer because a node contains nodes of its own type, and so that a
// pointer to a node stays valid while siblings are added.
struct MutableTreeNode {
    QString name;
    QString path;
    bool isFile = false;
    std::map<QString, std::unique_ptr<MutableTreeNode>> children;
};

bool treeNodeBefore(const ProjectFileNode &a, const ProjectFileNode &b)
{
    if (a.isFile != b.isFile)
        return !a.isFile;
    const QString nameA = a.name.toLower();
    const QString nameB = b.name.toLower();
    // Two files with the same rank fall through to the name: package-lock.json and yarn.lock both
    // rank 13 and so stand alphabetically.
    if (a.isFile) {
        const int rankA = ProjectFileTreeRezerer::_rootFilePinOrder(nameA);
        const int rankB = ProjectFileTreeRezerer::_rootFilePinOrder(nameB);
        if (rankA != rankB)
            return rankA < rankB;
    }
    return nameA < nameB;
}

ProjectFileNode freezeTreeNode(const MutableTreeNode &node)
{
    ProjectFileNode frozen{node.name, node.path, node.isFile, {}};
    frozen.children.reserve(qsizetype(node.children.size()));
    for (const auto &entry : node.children)
        frozen.children.append(freezeTreeNode(*entry.second));
    // The map handed the children over in case-sensitive key order, which is not the display
    // order.
    std::sort(frozen.children.begin(), frozen.children.end(), treeNodeBefore);
    return frozen;
}

} // namespace

// The table holds lower-case keys, so the caller must lower the name first.
int ProjectFileTreeRezerer::_rootFilePinOrder(const QString &name)
{
    static const std::map<QString, int> pins = {
        {QStringLiteral("pubspec.yaml"), 10},       {QStringLiteral("pubspec.lock"), 11},
        {QStringLiteral("package.json"), 12},       {QStringLiteral("package-lock.json"), 13},
        {QStringLiteral("pnpm-lock.yaml"), 13},     {QStringLiteral("yarn.lock"), 13},
        {QStringLiteral("readme.md"), 14},          {QStringLiteral("license"), 15},
        {QStringLiteral("license.md"), 15},         {QStringLiteral("changelog.md"), 16},
        {QStringLiteral("analysis_options.yaml"), 17}, {QStringLiteral("devtools_options.yaml"), 18},
        {QStringLiteral("l10n.yaml"), 18},          {QStringLiteral("dart_test.yaml"), 18},
    };
    const auto it = pins.find(name);
    return it == pins.end() ? 100 : it->second;
}

ProjectFileNode ProjectFileTreeRezerer::buildFromPaths(const QStringList &paths, const QString &rootName)
{
    MutableTreeNode root{rootName, QString(), false, {}};
    for (const QString &raw : paths) {
        QString path = raw.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty())
            continue;
        // This must be read before the slashes are chopped: "lib/src/" becomes "lib/src", and only
        // this flag still tells that it names a folder.
        const bool namesFolder = path.endsWith(QLatin1Char('/'));
        while (path.size() >= 2 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // A path of "/" alone yields no segments and adds nothing.
        MutableTreeNode *current = &root;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const QString &segment = segments.at(i);
            const bool last = i == segments.size() - 1;
            const bool fileHere = last && !namesFolder;
            const QString joined = segments.mid(0, i + 1).join(QLatin1Char('/'));
            auto &slot = current->children[segment];
            if (!slot) {
                slot = std::make_unique<MutableTreeNode>();
                slot->name = segment;
                slot->isFile = fileHere;
                slot->path = fileHere ? path : joined;
            } else if (slot->isFile && !fileHere) {
                // Something listed below a node proves it a folder: "lib" followed by
                // "lib/main.dart" turns the file node "lib" into a folder. In the reverse order
                // the node simply stays a folder.
                slot->isFile = false;
                slot->path = joined;
            }
            current = slot.get();
        }
    }
    return freezeTreeNode(root);
}

} // namespace orvane
