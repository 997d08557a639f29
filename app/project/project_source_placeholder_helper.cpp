/*
 * Passes a trimmed, existing project folder to a replaceable scanner function shared by the whole
 * process.
 */
#include "app/project/project_source_placeholder_helper.h"

#include <QFileInfo>

namespace orvane {
namespace {

// Being a local static, it is built on first use, whichever caller comes first.
ProjectSourcePlaceholderHelper::Scanner &installedPlaceholderScanner()
{
    static ProjectSourcePlaceholderHelper::Scanner scanner;
    return scanner;
}

} // namespace

QList<AnalyzerDiagnosticModel> ProjectSourcePlaceholderHelper::scan(const QString &projectRoot)
{
    const QString root = projectRoot.trimmed();
    // Calling an empty std::function would throw.
    if (root.isEmpty() || !QFileInfo(root).isDir() || !installedPlaceholderScanner())
        return {};
    return installedPlaceholderScanner()(root);
}

void ProjectSourcePlaceholderHelper::setScanner(Scanner scanner)
{
    installedPlaceholderScanner() = std::move(scanner);
}

} // namespace orvane
