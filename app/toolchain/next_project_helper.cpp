#include "app/toolchain/next_project_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace orvane {

bool NextProjectHelper::isNextProjectPath(const QString &folder)
{
    const QString root = QString(folder).trimmed();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return false;
    const QDir dir(root);
    for (const char *config : {"next.config.ts", "next.config.js", "next.config.mjs"}) {
        if (QFileInfo(dir.filePath(QLatin1String(config))).isFile())
            return true;
    }
    QFile packageFile(dir.filePath(QStringLiteral("package.json")));
    if (!packageFile.open(QIODevice::ReadOnly))
        return false;
    const nlohmann::json package = nlohmann::json::parse(packageFile.readAll().toStdString(), nullptr, false);
    if (!package.is_object())
        return false;
    for (const char *section : {"dependencies", "devDependencies"}) {
        const auto it = package.find(section);
        if (it != package.end() && it->is_object() && it->contains("next"))
            return true;
    }
    return false;
}

} // namespace orvane
