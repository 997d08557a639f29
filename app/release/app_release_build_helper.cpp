/*
 * Checks a local checkout, runs its release script in a child process and signs the archive that
 * results. The main path runs from generateWindowsInstaller through the validation helpers and the
 * key check to _runIsolatedBuild, then back to signing. The script and this process talk through
 * two files in the work folder: a JSON status file, polled for progress and for the final result,
 * and a log whose tail is added to failure messages. The helpers keep no state in memory; the
 * chosen checkout path is remembered in the settings storage.
 */
#include "app/release/app_release_build_helper.h"

#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/release_signature.h"
#include "app/platform/app_constant.h"
#include "app/platform/app_settings.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/safe_process_helper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

OrvaneError releaseBuildFailure(const QString &message) { return OrvaneError(OrvaneError::Kind::State, message); }

// Accepts any JSON type, since the status file comes from a shell script and may hold a number or
// an object where text is expected. Arrays and objects become compact JSON; null and a missing key
// give an empty string.
QString releaseStatusText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

// Blank text counts as absent, so a script may write "error": "" or null to say that there is no
// error.
std::optional<QString> releaseStatusOptional(const QJsonObject &object, const QString &key)
{
    const QString text = releaseStatusText(object.value(key)).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The manifest without its comments ("#" to the end of the line; bracket
// comments are rare enough in a top-level file to be read as text).
QString releaseManifestWithoutComments(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const qsizetype hash = line.indexOf(u'#');
        lines.append(hash < 0 ? line : line.left(hash));
    }
    // The newlines are put back so that words on neighbouring lines stay separate when the
    // project() arguments are split on whitespace.
    return lines.join(u'\n');
}

// The words of the first project() call; none when there is none.
std::optional<QStringList> releaseProjectArguments(const QString &manifest)
{
    // The leading group stops a longer name such as my_project( from matching. The argument part
    // may span lines, because [^)] also matches a newline, and case is ignored as CMake does for
    // command names.
    static const QRegularExpression call(QStringLiteral("(^|[^A-Za-z0-9_])project\\s*\\(([^)]*)\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = call.match(releaseManifestWithoutComments(manifest));
    if (!match.hasMatch())
        return std::nullopt;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    // project("OrvaneVivodur" VERSION 1.2.0+7) gives the words OrvaneVivodur, VERSION and 1.2.0+7.
    // An empty project() gives an empty list, which callers must tell apart from no call at all.
    for (QString word : match.captured(2).split(space, Qt::SkipEmptyParts)) {
        if (word.size() >= 2 && word.startsWith(u'"') && word.endsWith(u'"'))
            word = word.mid(1, word.size() - 2);
        words.append(word);
    }
    return words;
}

QString releaseManifestPath(const QString &folder)
{
    return QDir(folder.trimmed()).filePath(AppReleaseBuildHelper::manifestFileName);
}

QString releaseAppDataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

} // namespace

// The returned text is the problem, so an empty optional means success. The checks go from the
// path to the file to its content, which gives the user the most basic failure first.
std::optional<QString> AppReleaseBuildHelper::validateRepoPath(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Project folder path is required.");
    if (!QFileInfo(trimmed).isDir())
        return QStringLiteral("Project folder does not exist.");
    QFile manifest(releaseManifestPath(trimmed));
    if (!manifest.exists())
        return QStringLiteral("CMakeLists.txt not found in the selected folder.");
    if (!manifest.open(QIODevice::ReadOnly))
        return QStringLiteral("Could not read CMakeLists.txt: ") + manifest.errorString();
    const std::optional<QStringList> words = releaseProjectArguments(QString::fromUtf8(manifest.readAll()));
    if (!words)
        return QStringLiteral("Invalid CMakeLists.txt.");
    // A project() call without arguments is reported with the name "null", so the message below
    // still has something to show.
    const QString name = words->isEmpty() ? QStringLiteral("null") : words->first();
    if (name != expectedProjectName)
        return QStringLiteral("Expected project name \"%1\", got \"%2\".").arg(expectedProjectName, name);
    return std::nullopt;
}

std::optional<QString> AppReleaseBuildHelper::readVersionFromPubspec(const QString &folder)
{
    QFile manifest(releaseManifestPath(folder));
    if (!manifest.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QStringList> words = releaseProjectArguments(QString::fromUtf8(manifest.readAll()));
    if (!words)
        return std::nullopt;
    // The keyword is matched exactly in upper case, and the next test covers a call that ends
    // right after VERSION with no value.
    const qsizetype at = words->indexOf(QStringLiteral("VERSION"));
    if (at < 0 || at + 1 >= words->size())
        return std::nullopt;
    // A build suffix is cut at the first plus sign: 1.2.0+7 becomes 1.2.0.
    const QString version = words->at(at + 1).section(u'+', 0, 0).trimmed();
    return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}

QString AppReleaseBuildHelper::resolveDefaultRepoPath()
{
    QString path = AppConstant::defaultAppReleaseRepoPath;
    // Expanding "~" is the shell's work, and Qt file calls would take it literally. Dropping just
    // the tilde keeps the slash: "~/src" with HOME set to /home/me becomes /home/me/src. Without
    // HOME the path stays as it is.
    if (path.startsWith(QStringLiteral("~/"))) {
        const QByteArray home = qgetenv("HOME");
        if (!home.isEmpty())
            path = QString::fromLocal8Bit(home) + path.mid(1);
    }
    return QDir::cleanPath(path);
}

QString AppReleaseBuildHelper::loadSavedRepoPath()
{
    // A storage failure is logged and treated like a missing value, so the caller still gets a
    // path to offer. Whether that folder exists is left to validateRepoPath.
    try {
        const std::optional<QString> saved =
            GetStorageHelper::instance().getByKey<QString>(AppConstant::appReleaseRepoPathKey);
        if (saved && !saved->trimmed().isEmpty())
            return saved->trimmed();
    } catch (...) {
        log(QStringLiteral("AppReleaseBuildHelper.loadSavedRepoPath: ") + errorText(std::current_exception()));
    }
    return resolveDefaultRepoPath();
}

void AppReleaseBuildHelper::saveRepoPath(const QString &folder)
{
    const QString trimmed = folder.trimmed();
    // A blank path is ignored, so the path saved earlier stays in place.
    if (trimmed.isEmpty())
        return;
    GetStorageHelper::instance().setByKey(AppConstant::appReleaseRepoPathKey, trimmed);
}

QString AppReleaseBuildHelper::workFolder(const QString &repoPath)
{
    const QString data = releaseAppDataFolder();
    if (data.isEmpty())
        throw releaseBuildFailure(QStringLiteral("The application-data folder is not available."));
    // Linux paths are case-sensitive: two spellings are two checkouts.
    const QString normalised = QDir::cleanPath(QFileInfo(repoPath.trimmed()).absoluteFilePath());
    // The path is made absolute and cleaned before hashing, so /a/b, /a/b/ and /a/x/../b share one
    // work folder. Symbolic links are not resolved, so a linked spelling gets its own. The first
    // 16 hex digits of the digest (64 bits) give a short folder name that stays the same between
    // runs.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(normalised.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return QDir(data).filePath(QStringLiteral("installer/") + key);
}

QString AppReleaseBuildHelper::windowsInstallerStagingPath(const QString &repoPath)
{
    // _runIsolatedBuild builds this same "src" path itself for the --staging argument, so the two
    // must change together.
    return QDir(workFolder(repoPath)).filePath(QStringLiteral("src"));
}

// Polling can catch the file missing, empty or half written, so unreadable text gives a default
// status instead of an error. Its empty detail makes _reportStatus stay silent for that round.
AppReleaseBuildStatus AppReleaseBuildHelper::parseWindowsInstallerStatusJson(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    const QJsonValue fraction = object.value(QStringLiteral("fraction"));
    // A missing or null fraction reads as 0, but one of another type, such as the string "0.5",
    // discards the whole status. The number is not limited to 0..1 here.
    if (!fraction.isUndefined() && !fraction.isNull() && !fraction.isDouble())
        return {};
    AppReleaseBuildStatus status;
    status.fraction = fraction.isDouble() ? fraction.toDouble() : 0.0;
    status.detail = releaseStatusText(object.value(QStringLiteral("detail")));
    status.error = releaseStatusOptional(object, QStringLiteral("error"));
    status.installerPath = releaseStatusOptional(object, QStringLiteral("installerPath"));
    return status;
}

QString AppReleaseBuildHelper::composeInstallerError(const QString &message, const QString &logPath)
{
    QString tail;
    QFile logFile(logPath);
    if (logFile.open(QIODevice::ReadOnly))
        tail = QString::fromUtf8(logFile.readAll()).trimmed().right(logTailLength);
    if (tail.isEmpty())
        return message;
    // The two texts are joined when neither contains the other. Otherwise the longer one is
    // returned alone: for the message "disk full" and a log ending in "cp: disk full", the user
    // sees the log text once.
    if (!message.contains(tail) && !tail.contains(message))
        return message + u'\n' + tail;
    return tail.size() > message.size() ? tail : message;
}

// A file that cannot be opened gives an empty map, the same as one without entries. When a key is
// repeated the last usable line wins, and a line with an empty value is skipped, so it does not
// clear an earlier one.
QMap<QString, QString> AppReleaseBuildHelper::readKeyValueEnvFile(const QString &path)
{
    QMap<QString, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QString &raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The first equals sign splits the line, so A=b=c gives the value b=c. A position below 1
        // means there is no sign or no key before it.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 1)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // One matching pair of quotes is removed, and the size test keeps a lone quote character
        // from counting as both ends.
        if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"')) ||
                                  (value.startsWith(u'\'') && value.endsWith(u'\''))))
            value = value.mid(1, value.size() - 2);
        if (key.isEmpty() || value.isEmpty())
            continue;
        entries.insert(key, value);
    }
    return entries;
}

QStringList AppReleaseBuildHelper::withheldEnvironmentNames()
{
    QStringList names{signingKeyVariable, QStringLiteral("AI_TURN_RUN_SECRET"), QStringLiteral("ORVANE_SETTINGS_FILE")};
    for (const QString &setting : AppConstant::secretSettingNames())
        names.append(AppSettings::environmentName(setting));
    // The pattern matches anywhere in a name and ignores case, so GITHUB_TOKEN is withheld, and so
    // is TOKENIZERS_PARALLELISM. A build script that needs a variable with such a name will not
    // receive it.
    static const QRegularExpression secretLike(QStringLiteral("SECRET|TOKEN|PASSWORD|PASSWD|PRIVATE|API_?KEY|SIGNING"),
                                               QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : QProcessEnvironment::systemEnvironment().keys()) {
        if (secretLike.match(name).hasMatch() && !names.contains(name))
            names.append(name);
    }
    return names;
}

std::optional<QString> AppReleaseBuildHelper::signingKeyFilePath()
{
    // The environment takes precedence over the settings file, and a blank variable counts as
    // unset. This step finds a path without checking it; readSigningKey does the checking.
    const QString fromEnvironment = qEnvironmentVariable(signingKeyVariable.toUtf8().constData()).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString data = releaseAppDataFolder();
    if (data.isEmpty())
        return std::nullopt;
    const QString fromFile =
        readKeyValueEnvFile(QDir(data).filePath(signingSettingsFileName)).value(signingKeyVariable).trimmed();
    return fromFile.isEmpty() ? std::nullopt : std::optional<QString>(fromFile);
}

QByteArray AppReleaseBuildHelper::readSigningKey(const QString &path)
{
    struct stat info;
    // stat follows symbolic links, so the type, owner and mode tested are those of the target. A
    // directory or a device is refused here as not found.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        throw releaseBuildFailure(QStringLiteral("Release signing key file not found at ") + path);
    // Any group or other permission bit refuses the file: mode 0600 leaves nothing under the mask
    // 077 and passes, while 0640 leaves 040 and fails.
    if (info.st_uid != ::getuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw releaseBuildFailure(QStringLiteral("Release signing key file must belong to you and be readable only "
                                                 "by you (chmod 600): ") +
                                  path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw releaseBuildFailure(QStringLiteral("Could not read the release signing key file: ") + path);
    const std::optional<QByteArray> key = ReleaseSignature::decodeSecretKey(QString::fromLatin1(file.readAll()).trimmed());
    if (!key)
        throw releaseBuildFailure(QStringLiteral("The release signing key file holds no signing key: ") + path);
    return *key;
}

QString AppReleaseBuildHelper::findOnPath(const QString &program)
{
    return QStandardPaths::findExecutable(program);
}

QCoro::Task<QString> AppReleaseBuildHelper::generateMacInstaller(AppReleaseProgress)
{
    throw OrvaneError(QStringLiteral("Unsupported operation: macOS installers must be built on macOS."));
    // This line is never reached, but the co_return makes the function a coroutine, so the
    // exception is stored in the task and reaches the caller when it is awaited.
    co_return QString();
}

// Despite the name, the result is a Linux archive. Parameters are taken by value because the
// coroutine outlives the call that started it. Checks that can fail early come before the long
// build, and a failure at any step is thrown.
QCoro::Task<QString> AppReleaseBuildHelper::generateWindowsInstaller(AppReleaseProgress progress, QString repoPath)
{
    const QString repo = QDir::cleanPath(QFileInfo(repoPath.trimmed()).absoluteFilePath());
    // The path is validated as it was passed in, so blank input gets its own message before the
    // absolute form is used.
    if (const std::optional<QString> invalid = validateRepoPath(repoPath))
        throw releaseBuildFailure(*invalid);
    const std::optional<QString> version = readVersionFromPubspec(repo);
    if (!version)
        throw releaseBuildFailure(QStringLiteral("Could not read version from CMakeLists.txt."));
    const QString script = QDir(repo).filePath(buildScriptPath);
    if (!QFileInfo(script).isFile())
        throw releaseBuildFailure(QStringLiteral("Linux release script not found at ") + script);
    // The key is checked before anything is built, and read again to sign.
    const std::optional<QString> keyFile = signingKeyFilePath();
    if (!keyFile)
        throw releaseBuildFailure(QStringLiteral("No release signing key is configured. Set ") + signingKeyVariable +
                                  QStringLiteral(" or add it to ") + signingSettingsFileName +
                                  QStringLiteral(" in the application-data folder."));
    // The result is dropped on purpose: the call is made for its exceptions, so a bad key file
    // fails at once and not after a long build.
    readSigningKey(*keyFile);
    for (const QString &tool : {QStringLiteral("cmake"), QStringLiteral("ninja")}) {
        if (findOnPath(tool).isEmpty())
            throw releaseBuildFailure(tool + QStringLiteral(" was not found on the search path."));
    }
    const QString work = workFolder(repo);
    // mkpath also succeeds for folders that already exist, so repeated builds of one checkout pass
    // here.
    if (!QDir().mkpath(work) || !QDir().mkpath(QDir(repo).filePath(outputFolder)))
        throw releaseBuildFailure(QStringLiteral("Could not create the build folders in ") + work);
    // This method reports 0.02 before the build, 0.97 before signing and 1.0 at the end. The
    // values between come unchanged from the script, so a steadily rising bar depends on what it
    // writes.
    if (progress)
        progress(0.02, QStringLiteral("Starting isolated Linux build…"));

    const QString releaseVersion = *version;
    co_await _runIsolatedBuild(progress, repo, releaseVersion, work);

    const QString archive = QDir(QDir(repo).filePath(outputFolder)).filePath(archiveFileName);
    // The script's own installerPath was checked in _runIsolatedBuild; this tests the fixed
    // archive name, which is the file signed and returned below.
    if (!QFileInfo(archive).isFile())
        throw releaseBuildFailure(composeInstallerError(QStringLiteral("Linux release archive was not created at ") +
                                                            archive,
                                                        QDir(work).filePath(logFileName)));
    if (progress)
        progress(0.97, QStringLiteral("Signing release archive…"));
    const QByteArray secretKey = readSigningKey(*keyFile);
    const QString signature = ReleaseSignature::signFile(archive, secretKey);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial signature under the final name.
    QSaveFile signatureFile(archive + signatureSuffix);
    if (!signatureFile.open(QIODevice::WriteOnly) || signatureFile.write(signature.toLatin1() + '\n') < 0 ||
        !signatureFile.commit())
        throw releaseBuildFailure(QStringLiteral("Could not write the signature beside ") + archive);
    // Saving comes last, so a failed build does not replace the remembered path.
    saveRepoPath(repo);
    if (progress)
        progress(1.0, QStringLiteral("Linux release archive ready."));
    co_return archive;
}

void AppReleaseBuildHelper::_reportStatus(const AppReleaseProgress &progress, const QString &statusPath)
{
    QFile file(statusPath);
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    const AppReleaseBuildStatus status = parseWindowsInstallerStatusJson(text);
    // With no detail the callback is not called and the last progress shown stays. An unchanged
    // status is reported again at each poll, so the callback must accept repeats.
    if (!status.detail.isEmpty() && progress)
        progress(status.fraction, status.detail);
}

QCoro::Task<void> AppReleaseBuildHelper::_runIsolatedBuild(AppReleaseProgress progress, QString repoPath,
                                                           QString version, QString work)
{
    const QString statusPath = QDir(work).filePath(statusFileName);
    const QString logPath = QDir(work).filePath(logFileName);
    // The script is handed to bash as its first argument, so it needs no execute permission. The
    // option names here are the contract with the script and must match what it parses.
    const QStringList arguments{
        QDir(repoPath).filePath(buildScriptPath),
        QStringLiteral("--checkout"), repoPath,
        QStringLiteral("--staging"), QDir(work).filePath(QStringLiteral("src")),
        QStringLiteral("--output"), QDir(repoPath).filePath(outputFolder),
        QStringLiteral("--version"), version,
        QStringLiteral("--status"), statusPath,
        QStringLiteral("--log"), logPath,
    };
    ProcessRunOptions options;
    options.workingDirectory = repoPath;
    options.withheldEnvironment = withheldEnvironmentNames();
    const QString shell = QStringLiteral("/bin/bash");
    std::shared_ptr<OrvaneProcess> process = co_await SafeProcessHelper::start(shell, arguments, options);
    // With its input closed, a script command that tries to read gets end of file instead of
    // waiting for an answer that never comes.
    co_await process->closeStdin();
    // The log file carries the detail; the streams are only drained.
    Subscription out = process->listenStdout([](const QByteArray &) {});
    // Both streams need a reader because a child blocks once an unread pipe is full, and the loop
    // below would then wait until the time limit.
    Subscription err = process->listenStderr([](const QByteArray &) {});

    // The limit is 3,600,000 ms, one hour from here. It is tested once per round, so the kill can
    // come about one poll interval late.
    const qint64 deadline = Clock::instance().nowMs() + buildTimeLimitMs;
    while (!process->hasExited()) {
        if (Clock::instance().nowMs() >= deadline) {
            process->kill(SIGKILL);
            out.cancel();
            err.cancel();
            // The Timeout kind lets callers tell this case from the State kind that
            // releaseBuildFailure uses.
            throw OrvaneError(OrvaneError::Kind::Timeout, QStringLiteral("Isolated Linux release build timed out."));
        }
        _reportStatus(progress, statusPath);
        // A new task is made in each round because the wait takes it over. The wait's result is
        // ignored, since the loop condition asks the process itself whether it has ended.
        QCoro::Task<int> exit = process->exitCode();
        co_await waitAtMost(std::move(exit), statusPollMs);
    }
    out.cancel();
    err.cancel();
    // The script may write its last status between the final poll and its exit, so the file is
    // reported once more.
    _reportStatus(progress, statusPath);
    const int code = co_await process->exitCode();
    QFile statusFile(statusPath);
    const QString statusText =
        statusFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(statusFile.readAll()) : QString();
    const AppReleaseBuildStatus status = parseWindowsInstallerStatusJson(statusText);
    // The script's own error text is preferred. Without one, exit code 2 gives "Linux release
    // build failed (exit 2)." followed by the end of the log.
    if (code != 0) {
        const QString message = status.error.value_or(QStringLiteral("Linux release build failed (exit %1).").arg(code));
        throw releaseBuildFailure(composeInstallerError(message, logPath));
    }
    // Exit code 0 alone is not enough: the final status must also name an existing file, or the
    // build counts as failed.
    if (!status.installerPath || !QFileInfo(*status.installerPath).isFile())
        throw releaseBuildFailure(
            composeInstallerError(QStringLiteral("Linux release build finished without an output file."), logPath));
}

} // namespace orvane
