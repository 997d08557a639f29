/*
 * Decides from the files on disk whether a folder holds a Next.js project: a configuration file
 * settles it at once, and package.json is read only when there is none.
 */
#include "app/toolchain/next_project_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace orvane {

bool NextProjectHelper::isNextProjectPath(const QString &folder)
{
    QString root = QString(folder).trimmed();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return false;
    const QDir dir(root);
    for (const char *config : {"next.config.js", "next.config.mjs", "next.config.ts"}) {
        if (QFileInfo(dir.filePath(QLatin1String(config))).isFile())
            return true;
    }
    QFile packageFile(dir.filePath(QStringLiteral("package.json")));
    if (!packageFile.open(QIODevice::ReadOnly))
        return false;
    const std::string text = packageFile.readAll().toStdString();
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw, so
    // that case must be handled before any lookup.
    const nlohmann::json package = nlohmann::json::parse(text, nullptr, false);
    // A package.json being edited may not parse; its raw text still tells
    // whether it names the framework.
    if (package.is_discarded())
        return text.find("\"next\"") != std::string::npos;
    if (!package.is_object())
        return false;
    for (const char *section : {"dependencies", "devDependencies"}) {
        const auto it = package.find(section);
        // A section may be absent or not an object; only the key counts, whatever version it
        // names.
        if (it != package.end() && it->is_object() && it->contains("next"))
            return true;
    }
    return false;
}

} // namespace orvane
