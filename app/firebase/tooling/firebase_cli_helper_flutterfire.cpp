/*
 * Links a Flutter project to Firebase by running the FlutterFire CLI, then fills in the Linux
 * options it may leave as placeholders. The project is first pinned for the folder, and the
 * arguments are built by a function with no side effects. After a successful run the generated
 * Dart file is read, its Linux block is completed from the other platforms' blocks, and the file
 * is replaced if anything changed. Pinning and patching are extras: their failures are logged, and
 * the caller still gets the CLI's own result.
 */
#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/ui/task_progress.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace orvane {

namespace {

// The options block of one platform: from "<name> = FirebaseOptions(" to
// the end of the next ");", or none.
std::optional<std::pair<qsizetype, qsizetype>> flutterfireOptionsBlock(const QString &source, const QString &platform)
{
    // Matches the generated spelling exactly, spaces included, so a block formatted differently
    // counts as absent.
    const qsizetype start = source.indexOf(platform + QStringLiteral(" = FirebaseOptions("));
    if (start < 0)
        return std::nullopt;
    const qsizetype close = source.indexOf(QStringLiteral(");"), start);
    if (close < 0)
        return std::nullopt;
    // The end is exclusive and takes in the two closing characters: a start of 100 with the close
    // at 300 gives 100 to 302.
    return std::make_pair(start, close + 2);
}

} // namespace

QStringList FirebaseCliHelper::flutterfireArguments(const QString &androidPackageName, const QString &firebaseProjectId,
                                                    const QString &iosBundleId, const QStringList &platforms,
                                                    const std::optional<QString> &webAppId,
                                                    const std::optional<QString> &windowsAppId)
{
    // For project demo on android and web this starts as configure --project=demo
    // --platforms=android,web --yes; the last flag keeps the CLI from waiting for an answer.
    QStringList arguments{QStringLiteral("configure"), QStringLiteral("--project=") + firebaseProjectId,
                          QStringLiteral("--platforms=") + platforms.join(QLatin1Char(',')), QStringLiteral("--yes")};
    // One bundle id serves both Apple platforms, and it is left out when neither is chosen. The
    // web and Windows app ids further down depend just on being given, not on the platform list.
    if ((platforms.contains(QStringLiteral("ios")) || platforms.contains(QStringLiteral("macos"))) &&
        !iosBundleId.trimmed().isEmpty())
        arguments.append(QStringLiteral("--ios-bundle-id=") + iosBundleId);
    if (platforms.contains(QStringLiteral("android")) && !androidPackageName.trimmed().isEmpty())
        arguments.append(QStringLiteral("--android-package-name=") + androidPackageName);
    if (webAppId && !webAppId->trimmed().isEmpty())
        arguments.append(QStringLiteral("--web-app-id=") + *webAppId);
    if (windowsAppId && !windowsAppId->trimmed().isEmpty())
        arguments.append(QStringLiteral("--windows-app-id=") + *windowsAppId);
    return arguments;
}

QCoro::Task<FirebaseCliResult> FirebaseCliHelper::configureFlutterfire(QString androidPackageName,
                                                                       QString firebaseProjectId, QString iosBundleId,
                                                                       QStringList platforms, QString projectRoot,
                                                                       std::optional<QString> webAppId,
                                                                       std::optional<QString> windowsAppId)
{
    if (appContainer().hasPort<TaskProgress>())
        appContainer().port<TaskProgress>().updateMessage(QStringLiteral("Linking FlutterFire…"));
    // A failed pin does not stop the run, because the project is also named in the arguments.
    try {
        pinActiveProjectForDirectory(firebaseProjectId, projectRoot);
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper.configureFlutterfire: ") + errorText(std::current_exception()));
    }
    const QStringList arguments =
        flutterfireArguments(androidPackageName, firebaseProjectId, iosBundleId, platforms, webAppId, windowsAppId);
    QCoro::Task<FirebaseCliResult> running = runFlutterfire(arguments, projectRoot);
    const FirebaseCliResult result = co_await std::move(running);
    // The file is patched after success alone, and the outcome of the patch is ignored, so a
    // failure there does not turn a good link into an error.
    if (result.exitCode == 0)
        patchLinuxFirebaseOptionsFile(projectRoot);
    co_return result;
}

// True means the file was rewritten. A missing file, nothing to fill in and a caught error all
// give false, with the error logged.
bool FirebaseCliHelper::patchLinuxFirebaseOptionsFile(const QString &projectRoot)
{
    try {
        const QString path = projectRoot + QStringLiteral("/lib/firebase_options.dart");
        if (!QFileInfo(path).isFile())
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString());
        const QString source = QString::fromUtf8(file.readAll());
        // Closed before the replacement, because Windows does not let an open file be swapped out.
        file.close();
        const QString patched = patchLinuxFirebaseOptionsSource(source);
        // Identical text is not written back, which leaves the file's timestamp alone.
        if (patched == source)
            return false;
        QSaveFile out(path);
        const QByteArray bytes = patched.toUtf8();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw OrvaneError(OrvaneError::Kind::FileSystem, out.errorString());
        log(QStringLiteral("FirebaseCliHelper: Linux firebase_options placeholders filled"));
        return true;
    } catch (...) {
        log(QStringLiteral("FirebaseCliHelper.patchLinuxFirebaseOptionsFile: ") + errorText(std::current_exception()));
        return false;
    }
}

QString FirebaseCliHelper::patchLinuxFirebaseOptionsSource(const QString &source)
{
    // The first pattern reads any quoted entry as key and value; the second matches just those
    // whose value contains YOUR_. Both allow a line break after the colon, so a value placed on
    // its own line is found too.
    static const QRegularExpression entry(QStringLiteral("(\\w+):\\s*'([^']*)'"));
    static const QRegularExpression placeholder(QStringLiteral("(\\w+):\\s*'[^']*YOUR_[^']*'"));
    const std::optional<std::pair<qsizetype, qsizetype>> linuxBlock = flutterfireOptionsBlock(source, QStringLiteral("linux"));
    if (!linuxBlock)
        return source;
    const QString block = source.mid(linuxBlock->first, linuxBlock->second - linuxBlock->first);
    // A block with no placeholder is finished, so values set by hand are left as they are.
    if (!block.contains(QLatin1String("YOUR_")))
        return source;
    QHash<QString, QString> known;
    // Order is priority, since the first value found for a key is kept: with apiKey A under web
    // and B under android, Linux gets A. A platform without a block is skipped.
    for (const QString &platform : {QStringLiteral("web"), QStringLiteral("windows"), QStringLiteral("android")}) {
        const std::optional<std::pair<qsizetype, qsizetype>> range = flutterfireOptionsBlock(source, platform);
        if (!range)
            continue;
        const QString other = source.mid(range->first, range->second - range->first);
        QRegularExpressionMatchIterator it = entry.globalMatch(other);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            if (!known.contains(match.captured(1)))
                known.insert(match.captured(1), match.captured(2));
        }
    }
    QString patched;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(block);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString key = match.captured(1);
        QString value = known.value(key);
        // With no bucket known, one is built from the project id: demo becomes demo, a dot and the
        // legacy suffix. Without a project id the placeholder stays.
        if (value.isEmpty() && key == QLatin1String("storageBucket") && !known.value(QStringLiteral("projectId")).isEmpty())
            value = known.value(QStringLiteral("projectId")) + QLatin1Char('.') +
                    AppConstant::firebaseLegacyStorageBucketSuffix();
        // Text between matches is copied as it is, so commas, indentation and entries already
        // filled in are preserved.
        patched += block.mid(last, match.capturedStart() - last);
        // With appId known as 1:2, appId: 'YOUR_APP_ID' becomes appId: '1:2'. A key with no known
        // value keeps its placeholder, so a later run can still find it.
        patched += value.isEmpty() ? match.captured(0) : key + QStringLiteral(": '") + value + QLatin1Char('\'');
        last = match.capturedEnd();
    }
    patched += block.mid(last);
    // The patched block goes back between the untouched text on either side, so the other
    // platforms' options do not change.
    return source.left(linuxBlock->first) + patched + source.mid(linuxBlock->second);
}

} // namespace orvane
