#include "app/platform/key_value_box.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/json_encoding.h"
#include "app/platform/local_store_errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <coroutine>
#include <vector>

namespace orvane {

// Frame members of coroutines below: they need external linkage.
namespace detail {
struct KvBoxLoadResult {
    QJsonObject data;
    QStringList logLines;
    bool repairMain = false;
    QString error;
};

// Resumes on the next turn of the event loop, so that writes made in the
// same turn share one save.
struct KvBoxNextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};
} // namespace detail

namespace {
using detail::KvBoxLoadResult;
using detail::KvBoxNextTurn;

constexpr QFileDevice::Permissions kvBoxFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kvBoxFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString kvBoxWriteAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot open %1 for writing: %2").arg(path, file.errorString());
    file.setPermissions(kvBoxFilePermissions);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Cannot write %1: %2").arg(path, reason);
    }
    if (!file.commit())
        return QStringLiteral("Cannot save %1: %2").arg(path, file.errorString());
    return QString();
}

QString kvBoxEnsureFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return QStringLiteral("No storage folder");
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot create folder %1").arg(folder);
    if (!QFile::setPermissions(folder, kvBoxFolderPermissions))
        return QStringLiteral("Cannot restrict access to folder %1").arg(folder);
    return QString();
}

enum class KvBoxRead { Ok, Missing, Empty, Corrupt, Unopenable };

KvBoxRead kvBoxReadObject(const QString &path, QJsonObject *out, QString *why)
{
    QFile file(path);
    if (!file.exists())
        return KvBoxRead::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return KvBoxRead::Unopenable;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty()) {
        *why = QStringLiteral("empty file");
        return KvBoxRead::Empty;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *why = error.errorString();
        return KvBoxRead::Corrupt;
    }
    if (!doc.isObject()) {
        *why = QStringLiteral("not a JSON object");
        return KvBoxRead::Corrupt;
    }
    *out = doc.object();
    return KvBoxRead::Ok;
}



// Runs on a background worker: only file paths and bytes cross the thread.
KvBoxLoadResult kvBoxLoad(const QString &folder, const QString &mainPath, const QString &backupPath,
                          const QString &asideSuffix)
{
    KvBoxLoadResult result;
    result.error = kvBoxEnsureFolder(folder);
    if (!result.error.isEmpty())
        return result;

    QString why;
    const KvBoxRead main = kvBoxReadObject(mainPath, &result.data, &why);
    switch (main) {
    case KvBoxRead::Ok:
        // Files of older runs may have been created with looser rights.
        QFile::setPermissions(mainPath, kvBoxFilePermissions);
        return result;
    case KvBoxRead::Missing:
        result.error = kvBoxWriteAtomically(mainPath, QByteArrayLiteral("{}"));
        return result;
    case KvBoxRead::Unopenable:
        // Not damage: moving the file aside could lose data that is fine.
        result.error = QStringLiteral("Cannot read %1: %2").arg(mainPath, why);
        return result;
    case KvBoxRead::Empty:
    case KvBoxRead::Corrupt:
        break;
    }

    QString backupWhy;
    QJsonObject backup;
    if (kvBoxReadObject(backupPath, &backup, &backupWhy) == KvBoxRead::Ok) {
        result.data = backup;
        result.repairMain = true;
        result.logLines << QStringLiteral("KeyValueBox: %1 is unreadable (%2); using its backup").arg(mainPath, why);
        return result;
    }

    result.data = QJsonObject();
    if (main == KvBoxRead::Empty) {
        result.error = kvBoxWriteAtomically(mainPath, QByteArrayLiteral("{}"));
        return result;
    }
    const QString aside = mainPath + QStringLiteral(".corrupt-") + asideSuffix;
    if (!QFile::rename(mainPath, aside)) {
        result.error = QStringLiteral("Cannot move unreadable %1 aside").arg(mainPath);
        return result;
    }
    result.logLines << QStringLiteral("KeyValueBox: %1 and its backup are unreadable (%2); moved it to %3 and "
                                      "starting empty")
                           .arg(mainPath, why, aside);
    result.error = kvBoxWriteAtomically(mainPath, QByteArrayLiteral("{}"));
    return result;
}

QString kvBoxSave(const QString &mainPath, const QString &backupPath, const QJsonObject &data)
{
    const QByteArray bytes = QJsonDocument(data).toJson(QJsonDocument::Compact);
    QString error = kvBoxWriteAtomically(mainPath, bytes);
    if (!error.isEmpty())
        return error;
    return kvBoxWriteAtomically(backupPath, bytes);
}



} // namespace

struct KeyValueBox::State {
    QString name;
    QString folder;
    QString mainPath;
    QString backupPath;
    QJsonObject data;
    bool dirty = false;
    bool saving = false;
    bool lastSaveOk = true;
    std::vector<std::shared_ptr<QPromise<bool>>> waiters;

    static QCoro::Task<void> runSaves(std::shared_ptr<State> state);
    void start(const std::shared_ptr<State> &self)
    {
        if (saving)
            return;
        saving = true;
        spawn(runSaves(self), QStringLiteral("KeyValueBox.save"));
    }
};

QCoro::Task<void> KeyValueBox::State::runSaves(std::shared_ptr<State> state)
{
    co_await KvBoxNextTurn{};
    while (state->dirty) {
        state->dirty = false;
        const QJsonObject snapshot = state->data;
        const QString error =
            co_await QtConcurrent::run(kvBoxSave, state->mainPath, state->backupPath, snapshot);
        state->lastSaveOk = error.isEmpty();
        if (!state->lastSaveOk) {
            // Stay dirty: the next write or flush() tries again.
            state->dirty = true;
            log(QStringLiteral("KeyValueBox: saving %1 failed: %2").arg(state->name, error));
            LocalStoreErrors::report(std::make_exception_ptr(OrvaneError(OrvaneError::Kind::FileSystem, error)));
            break;
        }
    }
    state->saving = false;
    const auto waiters = std::exchange(state->waiters, {});
    for (const auto &promise : waiters) {
        promise->addResult(state->lastSaveOk);
        promise->finish();
    }
}

KeyValueBox::KeyValueBox(std::shared_ptr<State> state) : m_state(std::move(state)) {}

KeyValueBox::~KeyValueBox() = default;

QCoro::Task<std::shared_ptr<KeyValueBox>> KeyValueBox::open(QString name, QString folder)
{
    auto state = std::make_shared<State>();
    state->name = name;
    state->folder = QDir::cleanPath(folder);
    state->mainPath = state->folder + QLatin1Char('/') + name + fileExtension;
    state->backupPath = state->folder + QLatin1Char('/') + name + backupExtension;
    const QString asideSuffix = QString::number(Clock::instance().nowMs());

    const KvBoxLoadResult loaded =
        co_await QtConcurrent::run(kvBoxLoad, state->folder, state->mainPath, state->backupPath, asideSuffix);
    for (const auto &line : loaded.logLines)
        log(line);
    if (!loaded.error.isEmpty())
        throw OrvaneError(OrvaneError::Kind::FileSystem, loaded.error);
    state->data = loaded.data;
    auto box = std::shared_ptr<KeyValueBox>(new KeyValueBox(state));
    if (loaded.repairMain) {
        state->dirty = true;
        state->start(state);
    }
    co_return box;
}

QString KeyValueBox::name() const { return m_state->name; }
QString KeyValueBox::filePath() const { return m_state->mainPath; }
QString KeyValueBox::backupPath() const { return m_state->backupPath; }

bool KeyValueBox::hasData(const QString &key) const { return m_state->data.contains(key); }

QVariant KeyValueBox::read(const QString &key) const
{
    const auto it = m_state->data.constFind(key);
    if (it == m_state->data.constEnd())
        return QVariant();
    return it->toVariant();
}

void KeyValueBox::write(const QString &key, const QVariant &value)
{
    const QJsonValue json = JsonEncoding::toJsonValue(value);
    m_state->data.insert(key, json);
    scheduleSave();
}

void KeyValueBox::remove(const QString &key)
{
    if (!m_state->data.contains(key))
        return;
    m_state->data.remove(key);
    scheduleSave();
}

QStringList KeyValueBox::getKeys() const { return m_state->data.keys(); }

QVariantMap KeyValueBox::getValues() const { return m_state->data.toVariantMap(); }

void KeyValueBox::erase()
{
    m_state->data = QJsonObject();
    scheduleSave();
}

void KeyValueBox::scheduleSave()
{
    m_state->dirty = true;
    m_state->start(m_state);
}

bool KeyValueBox::isSaving() const { return m_state->saving; }

QCoro::Task<bool> KeyValueBox::flush()
{
    auto state = m_state;
    if (!state->saving && !state->dirty)
        co_return bool(state->lastSaveOk);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    state->waiters.push_back(promise);
    state->start(state);
    co_return co_await promise->future();
}

} // namespace orvane
