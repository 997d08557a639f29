#include "app/toolchain/flutter_project_scaffold_helper.h"

#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/toolchain/flutter_macos_network_entitlements_helper.h"
#include "app/toolchain/flutter_process_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvane {
namespace {

void writeScaffoldFileIfMissing(const QString &path, const QString &content)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return;
    QDir().mkpath(info.path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(content.toUtf8());
}

// Enough of a web platform folder for "flutter run -d chrome" once the
// tool is available.
void writeMinimalWebFolder(const QString &folder, const QString &packageName)
{
    const QString web = folder + QStringLiteral("/web");
    QDir().mkpath(web);
    writeScaffoldFileIfMissing(web + QStringLiteral("/index.html"),
                               QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n  <base href=\"$FLUTTER_BASE_HREF\">\n"
                                              "  <meta charset=\"UTF-8\">\n  <title>%1</title>\n"
                                              "  <link rel=\"manifest\" href=\"manifest.json\">\n</head>\n<body>\n"
                                              "  <script src=\"flutter_bootstrap.js\" async></script>\n</body>\n</html>\n")
                                   .arg(packageName));
    writeScaffoldFileIfMissing(web + QStringLiteral("/manifest.json"),
                               QStringLiteral("{\n  \"name\": \"%1\",\n  \"short_name\": \"%1\",\n  \"start_url\": \".\",\n"
                                              "  \"display\": \"standalone\"\n}\n")
                                   .arg(packageName));
}

} // namespace

QCoro::Task<bool> FlutterProjectScaffoldHelper::ensureFlutterProject(QString packageName, QString folder)
{
    QDir().mkpath(folder);
    if (QFileInfo::exists(folder + QStringLiteral("/.metadata")))
        co_return true;
    const QString git = folder + QStringLiteral("/.git");
    const bool hadGit = QFileInfo::exists(git) || QFileInfo(git).isSymLink();
    ProcessResult result;
    try {
        QCoro::Task<ProcessResult> creating = FlutterProcessHelper::createProject(packageName, folder);
        result = co_await std::move(creating);
    } catch (...) {
        // No SDK on this computer: the web fallback is all there is.
        log(QStringLiteral("FlutterProjectScaffoldHelper: flutter create error — ") +
            errorText(std::current_exception()));
        writeMinimalWebFolder(folder, packageName);
        co_return false;
    }
    if (result.exitCode == 0) {
        // The tool starts a repository of its own; the project's history is
        // the user's choice, not ours.
        const QFileInfo gitInfo(git);
        if (!hadGit && gitInfo.isDir() && !gitInfo.isSymLink())
            co_await FileJobs::removeTree(git);
        FlutterMacosNetworkEntitlementsHelper::ensureOutboundNetwork(folder);
        co_return true;
    }
    const QStringList errorLines = result.stderrText.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString lastLine = errorLines.isEmpty() ? QString() : errorLines.constLast().trimmed();
    log(QStringLiteral("FlutterProjectScaffoldHelper: flutter create failed (exit %1) — %2")
            .arg(result.exitCode)
            .arg(lastLine));
    writeMinimalWebFolder(folder, packageName);
    co_return false;
}

QString FlutterProjectScaffoldHelper::packageNameFromFiles(const QList<QPair<QString, QString>> &files,
                                                          const QString &projectName)
{
    static const QRegularExpression nameLine(QStringLiteral("^name:\\s*(\\S+)"), QRegularExpression::MultilineOption);
    for (const auto &[text, path] : files) {
        if (QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')) != QLatin1String("pubspec.yaml"))
            continue;
        const QRegularExpressionMatch match = nameLine.match(text);
        if (match.hasMatch())
            return DartPackageNameHelper::sanitize(match.captured(1));
    }
    static const QRegularExpression packageReference(QStringLiteral("package:([a-zA-Z0-9_]+)/"));
    for (const auto &[text, path] : files) {
        const QRegularExpressionMatch match = packageReference.match(text);
        if (match.hasMatch())
            return DartPackageNameHelper::sanitize(match.captured(1));
    }
    return DartPackageNameHelper::fromProjectName(projectName);
}

} // namespace orvane
