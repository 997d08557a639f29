#include "app/firebase/connect/flutter_firebase_deferred_helper.h"

#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/project_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace orvane {

QString FlutterFirebaseDeferredHelper::rewriteRegions(const QString &text,
                                                      const std::function<QString(const QString &)> &line)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    bool inRegion = false;
    for (QString &current : lines) {
        const QString trimmed = current.trimmed();
        if (trimmed == regionStart) {
            inRegion = true;
            continue;
        }
        if (trimmed == regionEnd) {
            inRegion = false;
            continue;
        }
        if (inRegion && !trimmed.isEmpty())
            current = line(current);
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

qsizetype deferredIndentLength(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).isSpace())
        ++i;
    return i;
}

// Collects every change before writing any, so a failing walk writes nothing.
int deferredRewriteLocalDart(const QString &root, const FlutterFirebaseDeferredHelper::Transform &transform)
{
    QList<QPair<QString, QString>> changed;
    ProjectDiskWalkHelper::forEachFile(
        [&](const QString &, const QFileInfo &file) {
            // A linked file may lie outside the project.
            if (file.isSymLink() || !file.filePath().endsWith(QLatin1String(".dart")))
                return;
            QFile source(file.filePath());
            if (!source.open(QIODevice::ReadOnly))
                return;
            const QString text = QString::fromUtf8(source.readAll());
            if (!text.contains(FlutterFirebaseDeferredHelper::regionStart))
                return;
            const QString next = transform(text);
            if (next != text)
                changed.append({file.filePath(), next});
        },
        root, [](const QString &folder) { return ProjectDiskWalkHelper::shouldSkipHeavyGeneratedDirectory(folder); });
    int written = 0;
    for (const auto &[path, text] : changed) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
            log(QStringLiteral("FlutterFirebaseDeferredHelper: skip ") + path + QStringLiteral(" — ") + file.errorString());
            continue;
        }
        ++written;
    }
    if (written > 0)
        log(QStringLiteral("FlutterFirebaseDeferredHelper: updated ") + QString::number(written)
            + QStringLiteral(" Dart file(s) in ") + root);
    return written;
}

} // namespace

QString FlutterFirebaseDeferredHelper::commentRegions(const QString &text)
{
    return rewriteRegions(text, [](const QString &line) {
        if (QStringView(line).mid(deferredIndentLength(line)).startsWith(linePrefix))
            return line;
        return linePrefix + line;
    });
}

QString FlutterFirebaseDeferredHelper::uncommentRegions(const QString &text)
{
    return rewriteRegions(text, [](const QString &line) {
        const qsizetype at = line.indexOf(linePrefix);
        if (at < 0 || at > deferredIndentLength(line))
            return line;
        return line.left(at) + line.mid(at + linePrefix.size());
    });
}

bool FlutterFirebaseDeferredHelper::hasFlutterFireOptions(const QString &projectRoot)
{
    const std::optional<QString> options =
        FirebaseWorkspaceTextHelper::readTextSync(projectRoot, QStringLiteral("lib/firebase_options.dart"));
    return options && options->contains(QLatin1String("class DefaultFirebaseOptions"))
           && options->contains(QLatin1String("apiKey:"));
}

QCoro::Task<int> FlutterFirebaseDeferredHelper::syncToLocalLink(QString projectRoot)
{
    if (hasFlutterFireOptions(projectRoot)) {
        QCoro::Task<int> switching = uncommentAfterConnected(std::move(projectRoot));
        const int count = co_await std::move(switching);
        co_return count;
    }
    QCoro::Task<int> switching = commentUntilConnected(std::move(projectRoot));
    const int count = co_await std::move(switching);
    co_return count;
}

QCoro::Task<int> FlutterFirebaseDeferredHelper::commentUntilConnected(QString projectRoot)
{
    QCoro::Task<int> rewriting = _rewriteMarkedDart(std::move(projectRoot), &FlutterFirebaseDeferredHelper::commentRegions);
    const int count = co_await std::move(rewriting);
    co_return count;
}

QCoro::Task<int> FlutterFirebaseDeferredHelper::uncommentAfterConnected(QString projectRoot)
{
    QCoro::Task<int> rewriting =
        _rewriteMarkedDart(std::move(projectRoot), &FlutterFirebaseDeferredHelper::uncommentRegions);
    const int count = co_await std::move(rewriting);
    co_return count;
}

QCoro::Task<int> FlutterFirebaseDeferredHelper::_rewriteMarkedDart(QString projectRoot, Transform transform)
{
    const QString root = FirebaseWorkspaceTextHelper::normalizeRoot(projectRoot);
    if (root.isEmpty())
        co_return 0;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        QCoro::Task<int> rewriting = _rewriteMarkedDartVirtual(root, std::move(transform));
        const int count = co_await std::move(rewriting);
        co_return count;
    }
    if (!QFileInfo(root).isDir() || !QFileInfo::exists(root + QStringLiteral("/lib/main.dart")))
        co_return 0;
    // A whole-project read: off the UI thread.
    QFuture<int> job = QtConcurrent::run(deferredRewriteLocalDart, root, std::move(transform));
    const int written = co_await std::move(job);
    co_return written;
}

QCoro::Task<int> FlutterFirebaseDeferredHelper::_rewriteMarkedDartVirtual(QString projectRoot, Transform transform)
{
    const std::optional<QString> projectId = CloudWorkspaceHelper::projectIdFromRoot(projectRoot);
    if (!projectId || projectId->isEmpty())
        co_return 0;
    ProjectFiles &files = appContainer().port<ProjectFiles>();
    QStringList paths;
    try {
        QCoro::Task<QStringList> listing = files.listCloudFiles(*projectId);
        paths = co_await std::move(listing);
    } catch (const std::exception &error) {
        log(QStringLiteral("FlutterFirebaseDeferredHelper: listFiles — ") + QString::fromUtf8(error.what()));
        paths = files.cloudFilePaths();
    }
    int written = 0;
    for (const QString &path : paths) {
        const QString relative = CloudWorkspaceHelper::toProjectRelativePath(path);
        if (!relative.endsWith(QLatin1String(".dart")))
            continue;
        QCoro::Task<std::optional<QString>> reading = files.readFile(projectRoot, relative);
        const std::optional<QString> text = co_await std::move(reading);
        if (!text || !text->contains(regionStart))
            continue;
        const QString next = transform(*text);
        if (next == *text)
            continue;
        QCoro::Task<bool> writing = files.writeFile(next, projectRoot, relative, true);
        const bool ok = co_await std::move(writing);
        if (ok)
            ++written;
    }
    if (written > 0)
        log(QStringLiteral("FlutterFirebaseDeferredHelper: updated ") + QString::number(written)
            + QStringLiteral(" Dart file(s) in ") + projectRoot);
    co_return written;
}

} // namespace orvane
