#include "app/toolchain/web_project_check_helper.h"

#include "app/core/errors.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {
namespace {

WebProjectCheckHelper::Check &installedWebCheck()
{
    static WebProjectCheckHelper::Check check;
    return check;
}

} // namespace

bool WebProjectCheckHelper::isWebProjectRoot(const QString &folder)
{
    const QString root = QString(folder).trimmed();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return false;
    const QDir dir(root);
    if (dir.exists(QStringLiteral("pubspec.yaml")))
        return false;
    if (QFileInfo(dir.filePath(QStringLiteral("index.html"))).isFile())
        return true;
    if (!QFileInfo(dir.filePath(QStringLiteral("package.json"))).isFile())
        return false;
    if (QFileInfo(dir.filePath(QStringLiteral("app"))).isDir() || QFileInfo(dir.filePath(QStringLiteral("pages"))).isDir())
        return true;
    for (const char *config : {"next.config.ts", "next.config.js", "next.config.mjs"}) {
        if (QFileInfo(dir.filePath(QLatin1String(config))).isFile())
            return true;
    }
    return false;
}

QCoro::Task<QList<AnalyzerDiagnosticModel>> WebProjectCheckHelper::checkProject(QString projectRoot)
{
    const Check check = installedWebCheck();
    if (!check)
        throw OrvaneError(QStringLiteral("web_check_unavailable"));
    co_return co_await check(std::move(projectRoot));
}

void WebProjectCheckHelper::setCheck(Check check)
{
    installedWebCheck() = std::move(check);
}

} // namespace orvane
