/*
 * Keeps the Firebase CLI's JSON credential file and a per-user vault in step. A read picks one
 * blob from a short list of candidate paths, while a write sends the same bytes to each of them,
 * so the copies agree afterwards. With a known user the vault's blob is laid over the files; after
 * a sign-in the new blob goes to disk first and is read back from there into the vault. Pinning a
 * project and clearing the sign-in read that same blob, change it and write it back.
 */
#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/core/errors.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/platform/auth_client.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orvane {

namespace {

// Parsing with exceptions turned off gives a discarded value on bad JSON, which is not an object,
// so a missing file, broken JSON and a top-level array all come back as nothing.
std::optional<Json> readCredentialFileObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Json object = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    return object;
}

// The refresh token is a long-lived secret: the file is the owner's alone,
// in a folder only the owner may open, and replaced in one step.
void writeCredentialFile(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot create ") + folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Bytes go to a temporary file that replaces the old one at commit, so a failed write leaves
    // the previous credentials in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// Home comes first, which decides the file readLegacyConfigstoreBlob tries first. Cleaned paths
// are compared, so home /home/a with configuration folder /home/a/.config gives one entry, not
// two.
QStringList FirebaseCliHelper::firebaseToolsConfigPathCandidates(const QString &configFolder,
                                                                 const std::optional<QString> &home)
{
    QStringList candidates;
    const auto add = [&candidates](const QString &base, const QString &rest) {
        // A blank base would turn the rest into a path at the filesystem root.
        if (base.trimmed().isEmpty())
            return;
        const QString path = QDir::cleanPath(base.trimmed() + rest);
        if (!candidates.contains(path))
            candidates.append(path);
    };
    add(home.value_or(QString()), QStringLiteral("/.config/configstore/firebase-tools.json"));
    add(configFolder, QStringLiteral("/configstore/firebase-tools.json"));
    return candidates;
}

QStringList FirebaseCliHelper::_firebaseToolsConfigFiles()
{
    // The second place is where a CLI started outside the program keeps its
    // file when the user's configuration folder is not ~/.config.
    return firebaseToolsConfigPathCandidates(qEnvironmentVariable("XDG_CONFIG_HOME").trimmed(),
                                             OrvaneShellEnvironmentHelper::realUserHome());
}

// A signed-in blob beats an earlier one that is not: with {} in the first file and a signed-in
// object in the second, the second is returned. If none looks signed in, the first readable object
// is used, so its other settings survive the next write.
std::optional<Json> FirebaseCliHelper::readLegacyConfigstoreBlob()
{
    std::optional<Json> first;
    for (const QString &path : _firebaseToolsConfigFiles()) {
        if (!QFileInfo(path).isFile())
            continue;
        std::optional<Json> object = readCredentialFileObject(path);
        if (!object)
            continue;
        if (IntegrationIdentityVaultHelper::legacyBlobLooksSignedIn(*object))
            return object;
        if (!first)
            first = std::move(object);
    }
    return first;
}

void FirebaseCliHelper::writeConfigstoreBlob(const Json &object)
{
    const QStringList candidates = _firebaseToolsConfigFiles();
    if (candidates.isEmpty())
        throw OrvaneError(credentialsFolderMissingMessage);
    const QByteArray bytes = QByteArray::fromStdString(object.dump(2));
    // Written in turn, so a throw on the second path leaves the first already replaced.
    for (const QString &path : candidates)
        writeCredentialFile(path, bytes);
}

std::optional<QString> FirebaseCliHelper::_currentOrvaneUid()
{
    try {
        const std::optional<AuthUser> user = AuthClient::instance().currentUser();
        if (!user || user->uid.trimmed().isEmpty())
            return std::nullopt;
        // An exception counts as nobody signed in, so callers fall back to the files or skip the
        // vault.
        return user->uid.trimmed();
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<void> FirebaseCliHelper::_materializeVaultCredentialsIfNeeded()
{
    std::optional<Json> object;
    if (const std::optional<QString> uid = _currentOrvaneUid()) {
        const bool stored = co_await IntegrationIdentityVaultHelper::hasStoredCredential(*uid);
        // Migration has to finish before the vault is read below, or a blob it has just taken over
        // from disk would be missed.
        if (!stored) {
            QCoro::Task<std::optional<IntegrationIdentityModel>> migrating =
                IntegrationIdentityVaultHelper::migrateLegacyConfigstoreIfNeeded(readLegacyConfigstoreBlob(), *uid);
            co_await std::move(migrating);
        }
        object = co_await IntegrationIdentityVaultHelper::readCredentialBlob(*uid);
    }
    if (!object)
        object = readLegacyConfigstoreBlob();
    // An empty object is not written, so it cannot wipe the files.
    if (object && !object->empty())
        writeConfigstoreBlob(*object);
}

QCoro::Task<void> FirebaseCliHelper::_writeFirebaseCredentials(QStringList scopes, Json tokens, Json user)
{
    // Starting from the blob on disk keeps keys not set here, such as activeProjects.
    Json object = readLegacyConfigstoreBlob().value_or(Json::object());
    object["user"] = user;
    object["tokens"] = tokens;
    Json list = Json::array();
    for (const QString &scope : scopes)
        list.push_back(scope.toStdString());
    object["loginScopes"] = list;
    // Defaults fill gaps and leave an existing choice alone: a stored usage of true stays true.
    for (const char *flag : {"usage", "gemini"}) {
        if (!object.contains(flag))
            object[flag] = false;
    }
    object.erase("session");
    // Must precede the vault step, which takes no blob and reads it back from disk.
    writeConfigstoreBlob(object);
    QCoro::Task<void> persisting = _persistConfigstoreToVault();
    co_await std::move(persisting);
}

QCoro::Task<void> FirebaseCliHelper::_persistConfigstoreToVault()
{
    const std::optional<QString> uid = _currentOrvaneUid();
    const std::optional<Json> object = readLegacyConfigstoreBlob();
    if (!uid || !object || object->empty())
        co_return;
    // Scopes come from the blob itself, so both describe the same sign-in; a missing loginScopes
    // gives an empty list.
    QStringList scopes;
    const Json &loginScopes = jsonMember(*object, "loginScopes");
    if (loginScopes.is_array()) {
        for (const Json &scope : loginScopes)
            scopes.append(jsonValueText(scope));
    }
    QCoro::Task<IntegrationIdentityModel> saving = IntegrationIdentityVaultHelper::saveCredential(
        *object, *uid, IntegrationIdentityVaultHelper::googleProviderId, scopes);
    co_await std::move(saving);
}

void FirebaseCliHelper::pinActiveProjectForDirectory(const QString &rawProjectId, const QString &rawFolder)
{
    const QString projectId = rawProjectId.trimmed();
    QString folder = rawFolder.trimmed();
    if (projectId.isEmpty() || folder.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(folder))
        return;
    // The folder becomes a key in the file, so a relative path is resolved first; otherwise app
    // and /work/app would be two separate pins.
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    if (!absolute.isEmpty())
        folder = absolute;
    writeConfigstoreBlob(configstoreWithPinnedActiveProject(readLegacyConfigstoreBlob().value_or(Json::object()),
                                                            projectId, folder));
}

// Works on a copy and keeps the pins of other folders: with /a pinned to p1, pinning /b to p2
// leaves both, while pinning /a to p2 replaces p1.
Json FirebaseCliHelper::configstoreWithPinnedActiveProject(const Json &object, const QString &projectId,
                                                            const QString &folder)
{
    Json copy = object.is_object() ? object : Json::object();
    Json projects = jsonMember(copy, "activeProjects").is_object() ? copy["activeProjects"] : Json::object();
    projects[folder.toStdString()] = projectId.toStdString();
    copy["activeProjects"] = projects;
    return copy;
}

Json FirebaseCliHelper::configstoreWithoutAuth(const Json &object)
{
    // Needs an object, since erasing by key throws on other JSON types; absent keys are skipped.
    Json copy = object;
    for (const char *key : {"user", "tokens", "loginScopes"})
        copy.erase(key);
    return copy;
}

void FirebaseCliHelper::clearStoredCredentials()
{
    // The stripped blob goes to each candidate, so a second file cannot stay signed in and win the
    // next read. The vault is not touched here.
    if (const std::optional<Json> object = readLegacyConfigstoreBlob())
        writeConfigstoreBlob(configstoreWithoutAuth(*object));
}

} // namespace orvane
