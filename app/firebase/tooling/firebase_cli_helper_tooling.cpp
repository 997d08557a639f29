/*
 * Decides whether the firebase command-line tool can be used, installs a pinned release through
 * npm when none is found, and remembers the outcome in a small JSON marker file. Readiness checks
 * read the marker first, so a recorded version at or above the minimum spares a process start.
 * Where the marker is not enough, an executable is resolved and asked for its version, and a
 * successful answer rewrites the marker. Login preparation adds progress texts and its own probe,
 * then falls back to the install path.
 */
#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/toolchain/orvane_runtime_paths.h"
#include "app/toolchain/orvane_runtime_version_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

namespace {

// Only the first line of the trimmed answer counts: "\n13.1.0\nnotice" hands "13.1.0" to
// normalize().
QString firebaseCliAnswerVersion(const QString &output)
{
    const QString firstLine = output.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    return OrvaneRuntimeVersionHelper::normalize(firstLine);
}

} // namespace

QString FirebaseCliHelper::_toolingMarkerFile()
{
    return OrvaneRuntimePaths::appDataRoot() + QStringLiteral("/firebase-tooling.ready");
}

// A missing, unopenable or malformed marker reads as none, so callers go on to their fallback
// instead of failing.
std::optional<Json> FirebaseCliHelper::_readToolingMarker()
{
    QFile file(_toolingMarkerFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // With exceptions turned off, a parse error yields a discarded value, which the object check
    // below rejects along with arrays and bare scalars.
    Json marker = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!marker.is_object())
        return std::nullopt;
    return marker;
}

bool FirebaseCliHelper::_markerFlutterfire()
{
    const std::optional<Json> marker = _readToolingMarker();
    // The type is tested before get<bool>(), which throws on a non-boolean; a missing marker or
    // member counts as false.
    return marker && jsonMember(*marker, "flutterfire").is_boolean() && jsonMember(*marker, "flutterfire").get<bool>();
}

// Replaces the whole marker, so a caller that only learned a new version must pass the old flag
// back in through _markerFlutterfire().
void FirebaseCliHelper::_writeToolingMarker(bool flutterfire, const std::optional<QString> &version)
{
    Json marker = Json::object();
    // An unknown version is stored as null, which the is_string() checks of the readiness methods
    // turn down.
    marker["version"] = version ? Json(version->toStdString()) : Json(nullptr);
    marker["flutterfire"] = flutterfire;
    marker["installedAt"] = Clock::instance().now().toString(Qt::ISODateWithMs).toStdString();
    const QString path = _toolingMarkerFile();
    QSaveFile file(path);
    const QByteArray bytes = QByteArray::fromStdString(marker.dump());
    // QSaveFile replaces the target only in commit(), so a short write or a failed commit leaves
    // the earlier marker intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString());
}

// Arguments are taken by value because they must live in the coroutine frame across the
// suspension, after the caller's temporaries may be gone.
QCoro::Task<std::optional<QString>> FirebaseCliHelper::_probeCliVersion(QString executable,
                                                                        std::optional<Environment> environment)
{
    CommandOptions options;
    options.environment = std::move(environment);
    QCoro::Task<FirebaseCliResult> probing =
        _runCommand({QStringLiteral("--version")}, executable, kVersionProbeTimeoutMs, options);
    const FirebaseCliResult result = co_await std::move(probing);
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return firebaseCliAnswerVersion(result.stdoutText);
}

QCoro::Task<bool> FirebaseCliHelper::isFirebaseCliReady()
{
    // The marker alone decides here: no process is started and no executable is looked for.
    const std::optional<Json> marker = _readToolingMarker();
    co_return marker && jsonMember(*marker, "version").is_string() &&
        OrvaneRuntimeVersionHelper::isAtLeast(jsonText(*marker, "version"), requiredMinVersion);
}

QCoro::Task<std::optional<QString>> FirebaseCliHelper::installedVersion()
{
    const std::optional<Json> marker = _readToolingMarker();
    // A recorded version is answered as it stands; the tool is run only without one.
    if (marker && jsonHas(*marker, "version"))
        co_return jsonText(*marker, "version");
    RunOptions options;
    options.timeoutMs = kInstalledVersionTimeoutMs;
    QCoro::Task<FirebaseCliResult> asking = runFirebase({QStringLiteral("--version")}, options);
    const FirebaseCliResult result = co_await std::move(asking);
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return firebaseCliAnswerVersion(result.stdoutText);
}

// Tries the marker, then a resolved executable, then an npm install. Whichever executable results
// must answer --version before the marker is written, so a failed install or probe returns false
// and leaves the marker as it was. A failed marker write throws instead.
QCoro::Task<bool> FirebaseCliHelper::ensureFirebaseCliAvailable()
{
    const bool ready = co_await isFirebaseCliReady();
    if (ready)
        co_return true;
    std::optional<QString> executable = _resolveFirebaseExecutable();
    if (!executable) {
        // The pinned release into the program's own folder; its bin folder
        // is on every child's PATH.
        const std::optional<QString> npm = _resolveNpmExecutable();
        if (!npm)
            co_return false;
        const QStringList arguments{QStringLiteral("install"),
                                    QStringLiteral("--prefix"),
                                    OrvaneRuntimePaths::firebaseToolsPrefixPath(OrvaneRuntimePaths::appDataRoot()),
                                    QStringLiteral("--no-audit"),
                                    QStringLiteral("--no-fund"),
                                    QStringLiteral("firebase-tools@") + pinnedFirebaseToolsVersion()};
        QCoro::Task<FirebaseCliResult> installing = _runCommand(arguments, *npm, kInstallTimeoutMs);
        const FirebaseCliResult installed = co_await std::move(installing);
        if (installed.exitCode != 0) {
            log(QStringLiteral("FirebaseCliHelper: firebase-tools install failed — ") + installed.combinedOutput());
            co_return false;
        }
        // Exit code 0 from npm is not taken as proof; the executable must also be found in its
        // pinned place.
        executable = _pinnedFirebaseExecutable();
        if (!executable)
            co_return false;
    }
    QCoro::Task<std::optional<QString>> probing = _probeCliVersion(*executable);
    const std::optional<QString> version = co_await std::move(probing);
    if (!version)
        co_return false;
    // The flutterfire flag is read as an argument, before the file is replaced, so a recorded true
    // survives the rewrite.
    _writeToolingMarker(_markerFlutterfire(), version);
    co_return true;
}

QCoro::Task<bool> FirebaseCliHelper::isToolingReady()
{
    const std::optional<Json> marker = _readToolingMarker();
    if (marker && jsonMember(*marker, "version").is_string() &&
        OrvaneRuntimeVersionHelper::isAtLeast(jsonText(*marker, "version"), requiredMinVersion) && _markerFlutterfire())
        co_return true;
    if (!_resolveFirebaseExecutable())
        co_return false;
    // This can answer from the marker too. With a recent enough version but flutterfire false
    // recorded, no process starts and the lookup of flutterfire decides.
    const std::optional<QString> version = co_await installedVersion();
    co_return version && OrvaneRuntimeVersionHelper::isAtLeast(*version, requiredMinVersion) && _isFlutterfireAvailable();
}

QCoro::Task<bool> FirebaseCliHelper::prepareLoginTooling(std::function<void(const QString &)> progress)
{
    // The callback may be empty, and calling an empty std::function throws, hence the test.
    const auto report = [&progress](const char *text) {
        if (progress)
            progress(QString::fromUtf8(text));
    };
    report("Preparing Firebase tools…");
    const bool ready = co_await isFirebaseCliReady();
    if (ready)
        co_return true;
    // A failed probe is not final: control goes on to the Node.js check and the general path
    // below. Unlike the probe there, this one is given the augmented shell environment.
    if (const std::optional<QString> executable = _resolveFirebaseExecutable()) {
        report("Checking Firebase CLI…");
        QCoro::Task<std::optional<QString>> probing =
            _probeCliVersion(*executable, OrvaneShellEnvironmentHelper::augmentedShellEnvironment());
        const std::optional<QString> version = co_await std::move(probing);
        if (version) {
            _writeToolingMarker(_markerFlutterfire(), version);
            co_return true;
        }
    }
    report("Preparing Node.js…");
    // Checked before anything is downloaded, since firebase-tools runs on Node.js.
    if (!_resolveNodeExecutable())
        co_return false;
    report("Downloading Firebase tools…");
    const bool available = co_await ensureFirebaseCliAvailable();
    co_return available;
}

QCoro::Task<bool> FirebaseCliHelper::ensureGcloudAvailable()
{
    // Only looks the executable up; nothing is installed.
    co_return _resolveGcloudExecutable().has_value();
}

bool FirebaseCliHelper::_isFlutterfireAvailable()
{
    const QString executable = _resolveFlutterfireExecutable();
    // The bare name does not count as found. Without that test, a file called flutterfire in the
    // working directory would pass isFile().
    return executable != QLatin1String("flutterfire") && QFileInfo(executable).isFile();
}

} // namespace orvane
