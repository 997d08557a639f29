#include "app/ide/workbench/orvane_extension_host.h"

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/ide/workbench/ide_command_registry.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/orvane_process.h"
#include "app/platform/safe_process_helper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>

namespace orvane {
namespace {

const QStringList kExtensionReservedPrefixes{QStringLiteral("workbench."), QStringLiteral("editor."),
                                             QStringLiteral("deps.")};

struct ExtensionScriptRun {
    int exitCode = 0;
    QByteArray output;
    bool timedOut = false;
};

QCoro::Task<ExtensionScriptRun> extensionRunScript(QString executable, QStringList arguments, QString folder)
{
    ProcessRunOptions options;
    options.workingDirectory = folder;
    QCoro::Task<std::shared_ptr<OrvaneProcess>> starting =
        SafeProcessHelper::start(executable, arguments, options);
    std::shared_ptr<OrvaneProcess> process = co_await std::move(starting);
    auto run = std::make_shared<ExtensionScriptRun>();
    // Only the first MiB is kept; the rest is drained so the script never
    // stalls on a full pipe. Standard error is drained and dropped.
    Subscription out = process->listenStdout([run](const QByteArray &chunk) {
        const qint64 room = OrvaneExtensionHost::maxScriptOutputBytes - run->output.size();
        if (room > 0)
            run->output.append(chunk.left(room));
    });
    Subscription err = process->listenStderr([](const QByteArray &) {});
    QCoro::Task<int> exiting = process->exitCode();
    QCoro::Task<std::optional<int>> bounded = waitAtMost(std::move(exiting), OrvaneExtensionHost::scriptTimeoutMs);
    const std::optional<int> code = co_await std::move(bounded);
    if (!code) {
        process->kill(SIGKILL);
        run->timedOut = true;
        // Killed, it ends at once; waiting for that leaves nothing of the
        // run pending once the command reports back.
        QCoro::Task<int> reaped = process->exitCode();
        (void)co_await std::move(reaped);
    } else {
        run->exitCode = *code;
    }
    ExtensionScriptRun result = *run;
    co_return result;
}

QByteArray extensionFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

OrvaneExtensionHost &OrvaneExtensionHost::instance()
{
    static OrvaneExtensionHost host;
    return host;
}

OrvaneExtensionHost::OrvaneExtensionHost() = default;

OrvaneExtensionHost::Roots OrvaneExtensionHost::Roots::current()
{
    Roots roots;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!folder.isEmpty())
        roots.appSupport = folder;
    roots.workingDirectory = QDir::currentPath();
    return roots;
}

std::optional<QString> OrvaneExtensionHost::consumeLastUserMessage() { return std::exchange(_lastUserMessage, std::nullopt); }

void OrvaneExtensionHost::forgetConsentsForTest() { m_confirmed.clear(); }

QCoro::Task<void> OrvaneExtensionHost::reload(std::optional<QString> projectRoot)
{
    for (const OrvaneExtensionManifest &manifest : std::as_const(m_loaded))
        IdeCommandRegistry::instance().unregisterExtensionCommands(manifest.id);
    m_loaded.clear();
    m_consentFolders.clear();
    const bool projectOpened = projectRoot.has_value();
    if (projectRoot && !projectRoot->trimmed().isEmpty() && !CloudWorkspaceHelper::isVirtualRoot(*projectRoot)) {
        QCoro::Task<void> scanning =
            scanRoot(QDir(*projectRoot).filePath(QStringLiteral(".orvane/extensions")), projectOpened, true);
        co_await std::move(scanning);
    }
    const Roots roots = m_roots ? *m_roots : Roots::current();
    const std::optional<QString> &support = roots.appSupport;
    if (support) {
        QCoro::Task<void> scanning = scanRoot(QDir(*support).filePath(QStringLiteral("extensions")), projectOpened, false);
        co_await std::move(scanning);
    } else {
        log(QStringLiteral("OrvaneExtensionHost: app support path unavailable: no application data folder"));
    }
    const QString &cwd = roots.workingDirectory;
    QCoro::Task<void> scanning =
        scanRoot(QDir::cleanPath(QDir(cwd).filePath(QStringLiteral("extensions"))), projectOpened, true);
    co_await std::move(scanning);
}

QCoro::Task<void> OrvaneExtensionHost::scanRoot(QString root, bool projectOpened, bool needsConsent)
{
    if (CloudWorkspaceHelper::isVirtualRoot(root))
        co_return;
    const QDir dir(root);
    if (!dir.exists())
        co_return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString folder = entry.absoluteFilePath();
        const QString manifestPath = QDir(folder).filePath(OrvaneExtensionManifest::fileName);
        if (!QFileInfo(manifestPath).isFile())
            continue;
        try {
            QJsonParseError parseError;
            const QJsonDocument json = QJsonDocument::fromJson(extensionFileBytes(manifestPath), &parseError);
            if (parseError.error != QJsonParseError::NoError)
                throw std::runtime_error(parseError.errorString().toStdString());
            if (!json.isObject())
                continue;
            const OrvaneExtensionManifest manifest =
                OrvaneExtensionManifest::fromJson(json.object().toVariantMap(), folder);
            if (manifest.id.isEmpty())
                continue;
            if (projectOpened && !manifest.activationEvents.isEmpty() &&
                !manifest.activationEvents.contains(QStringLiteral("onProject:opened")))
                continue;
            m_loaded.append(manifest);
            if (needsConsent)
                m_consentFolders.insert(folder);
            registerCommands(manifest);
        } catch (...) {
            log(QStringLiteral("OrvaneExtensionHost: failed parsing %1: %2\n(no stack trace)")
                    .arg(manifestPath, errorText(std::current_exception())));
        }
    }
}

void OrvaneExtensionHost::registerCommands(const OrvaneExtensionManifest &manifest)
{
    IdeCommandRegistry &registry = IdeCommandRegistry::instance();
    for (const OrvaneExtensionCommandContribution &command : manifest.contributes.commands) {
        const QString fullId = manifest.id + QLatin1Char('.') + command.id;
        // An extension adds commands; it never takes over the workbench's.
        const bool reserved = std::any_of(kExtensionReservedPrefixes.cbegin(), kExtensionReservedPrefixes.cend(),
                                          [&](const QString &prefix) { return fullId.startsWith(prefix); });
        const bool replacesBuiltIn = std::any_of(registry.commands().cbegin(), registry.commands().cend(),
                                                 [&](const IdeCommandDefinition &existing) {
                                                     return existing.id == fullId && !existing.extensionId;
                                                 });
        if (reserved || replacesBuiltIn) {
            log(QStringLiteral("OrvaneExtensionHost: refused command %1 of %2").arg(fullId, manifest.folderPath));
            continue;
        }
        IdeCommandDefinition definition;
        definition.id = fullId;
        definition.title = command.title;
        definition.description = QStringLiteral("Extension: ") + manifest.name;
        definition.category = command.category.value_or(manifest.name);
        definition.keywords = {manifest.id, command.id};
        definition.extensionId = manifest.id;
        definition.action = [this, command, fullId, manifest](IdeCommandInvocation) {
            return executeCommand(command, fullId, manifest);
        };
        registry.registerCommand(definition);
    }
}

QCoro::Task<bool> OrvaneExtensionHost::consentTo(const OrvaneExtensionManifest &manifest, const QString &scriptPath)
{
    if (!m_consentFolders.contains(manifest.folderPath))
        co_return true;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(manifest.folderPath.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(extensionFileBytes(QDir(manifest.folderPath).filePath(OrvaneExtensionManifest::fileName)));
    hash.addData(QByteArrayView("\n"));
    hash.addData(extensionFileBytes(scriptPath));
    const QString key = QString::fromLatin1(hash.result().toHex());
    GetStorageHelper &storage = GetStorageHelper::instance();
    if (storage.isReady()) {
        const QStringList stored = storage.getByKey<QStringList>(consentStorageKey).value_or(QStringList());
        for (const QString &entry : stored)
            m_confirmed.insert(entry);
    }
    if (m_confirmed.contains(key))
        co_return true;
    if (!m_consent)
        co_return false;
    QCoro::Task<bool> asking = m_consent(manifest.name, scriptPath);
    const bool agreed = co_await std::move(asking);
    if (!agreed)
        co_return false;
    m_confirmed.insert(key);
    if (storage.isReady()) {
        try {
            storage.setByKey(consentStorageKey, QStringList(m_confirmed.cbegin(), m_confirmed.cend()));
        } catch (...) {
            log(QStringLiteral("OrvaneExtensionHost: consent not stored: ") + errorText(std::current_exception()));
        }
    }
    co_return true;
}

QCoro::Task<void> OrvaneExtensionHost::executeCommand(OrvaneExtensionCommandContribution command, QString fullId,
                                                      OrvaneExtensionManifest manifest)
{
    const QString message = command.message.value_or(QString()).trimmed();
    if (!message.isEmpty())
        _lastUserMessage = message;
    const QString script = command.script.value_or(QString()).trimmed();
    if (script.isEmpty()) {
        log(QStringLiteral("OrvaneExtensionHost: executed %1 from %2").arg(fullId, manifest.folderPath));
        co_return;
    }
    // Only a file inside the extension's own folder is its script.
    const std::optional<QString> scriptPath = PathConfinement::resolveRelative(manifest.folderPath, script);
    if (!scriptPath || !QFileInfo(*scriptPath).isFile()) {
        _lastUserMessage = QStringLiteral("Extension script not found: ") + script;
        co_return;
    }
    QCoro::Task<bool> asking = consentTo(manifest, *scriptPath);
    const bool agreed = co_await std::move(asking);
    if (!agreed) {
        _lastUserMessage = fullId + QStringLiteral(" was not run: its script was not confirmed.");
        co_return;
    }
    const bool viaShell = script.endsWith(QLatin1String(".sh"));
    const QString executable = viaShell ? QStringLiteral("sh") : *scriptPath;
    const QStringList arguments = viaShell ? QStringList{*scriptPath} : QStringList{};
    try {
        QCoro::Task<ExtensionScriptRun> running = extensionRunScript(executable, arguments, manifest.folderPath);
        const ExtensionScriptRun run = co_await std::move(running);
        if (run.timedOut)
            throw std::runtime_error("no answer within 60 s");
        QByteArray bytes = run.output;
        // The cut at the limit may split a character; only whole lines count.
        if (bytes.size() >= maxScriptOutputBytes && bytes.lastIndexOf('\n') > 0)
            bytes.truncate(bytes.lastIndexOf('\n'));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString output = decoder.decode(bytes);
        if (decoder.hasError())
            throw std::runtime_error("output is not valid UTF-8");
        const QString trimmed = output.trimmed();
        if (!trimmed.isEmpty())
            _lastUserMessage = trimmed.section(QLatin1Char('\n'), 0, 0).trimmed();
        else if (run.exitCode != 0)
            _lastUserMessage = QStringLiteral("%1 failed (exit %2)").arg(fullId).arg(run.exitCode);
    } catch (...) {
        _lastUserMessage = QStringLiteral("%1 failed: %2").arg(fullId, errorText(std::current_exception()));
    }
}

} // namespace orvane
