#include "app/ai/composer/ai_context_history_file_helper.h"

#include "app/ai/markup/conversation_history_sanitizer.h"
#include "app/core/clock.h"
#include "app/core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

const QString &historyFileHeader()
{
    static const QString header = QStringLiteral(
        "# Orvane conversation history (recoverable)\n\nThis file is outside the project export. Read it when the "
        "conversation summary is missing a detail.\n\n");
    return header;
}

constexpr QFileDevice::Permissions historyPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Each missing folder is created 0700, one level at a time.
QString makeHistoryFolders(const QString &folder)
{
    QStringList missing;
    for (QString level = QDir::cleanPath(folder); !QFileInfo::exists(level) && !QFileInfo(level).isSymLink();
         level = QFileInfo(level).absolutePath()) {
        missing.prepend(level);
        if (level == QFileInfo(level).absolutePath())
            break;
    }
    for (const QString &level : missing) {
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && !QFileInfo(level).isDir())
            return QStringLiteral("FileSystemException: Creation failed, path = '") + level + QLatin1Char('\'');
    }
    return QString();
}

// The root folder must be a real folder of this user before anything is
// written below it: in the shared temp folder another user could have put a
// folder or a link there first.
QString ensurePrivateHistoryFolder(const QString &folder, const QString &root)
{
    const QString cleanRoot = QDir::cleanPath(root);
    if (const QString error = makeHistoryFolders(cleanRoot); !error.isEmpty())
        return error;
    struct stat info {};
    if (::lstat(QFile::encodeName(cleanRoot).constData(), &info) != 0)
        return QStringLiteral("FileSystemException: Cannot stat, path = '") + cleanRoot + QLatin1Char('\'');
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return QStringLiteral("FileSystemException: Not a private folder of this user, path = '") + cleanRoot +
               QLatin1Char('\'');
    return makeHistoryFolders(folder);
}

// Runs on a worker; the empty text on success, else the error.
QString appendHistoryBlock(const QString &path, const QString &root, const QString &block)
{
    if (const QString error = ensurePrivateHistoryFolder(QFileInfo(path).absolutePath(), root); !error.isEmpty())
        return error;
    QFile file(path);
    const bool hasContent = file.exists() && file.size() > 0;
    QByteArray bytes;
    if (hasContent)
        bytes = QByteArray("\n\n") + block.toUtf8() + '\n';
    else
        bytes = (historyFileHeader() + block + QLatin1Char('\n')).toUtf8();
    const QIODevice::OpenMode mode = hasContent ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate);
    if (!file.open(mode, historyPrivateFile))
        return QStringLiteral("FileSystemException: Cannot open file, path = '") + path + QStringLiteral("' (") +
               file.errorString() + QLatin1Char(')');
    file.setPermissions(historyPrivateFile);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return QStringLiteral("FileSystemException: Cannot write file, path = '") + path + QStringLiteral("' (") +
               file.errorString() + QLatin1Char(')');
    return QString();
}

} // namespace

AiContextHistoryFileHelper &AiContextHistoryFileHelper::instance()
{
    static AiContextHistoryFileHelper helper;
    return helper;
}

bool AiContextHistoryFileHelper::isPlainChatId(const QString &chatId)
{
    if (chatId.isEmpty())
        return false;
    for (const QChar c : chatId) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_');
        if (!plain)
            return false;
    }
    return true;
}

QString AiContextHistoryFileHelper::rootFolder()
{
    const QString home = qEnvironmentVariable("HOME").trimmed();
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral(".orvane/rezerer/context"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("orvane_rezerer_context_") + QString::number(::getuid()));
}

QString AiContextHistoryFileHelper::historyPathForChat(const QString &chatId) const
{
    const QString id = chatId.trimmed();
    if (!isPlainChatId(id))
        return QString();
    return QDir(rootFolder()).filePath(QStringLiteral("chats/") + id + QStringLiteral("/history.md"));
}

QString AiContextHistoryFileHelper::foldBlock(const QList<MessageModel> &messages) const
{
    QStringList lines{QStringLiteral("## Folded at ") + Clock::instance().now().toString(Qt::ISODateWithMs),
                      QString()};
    for (const MessageModel &message : messages) {
        if (message.content.isEmpty())
            continue;
        const bool user = message.role == MessageRole::user;
        lines.append(user ? QStringLiteral("### User") : QStringLiteral("### Assistant"));
        lines.append(user ? message.content.trimmed() : ConversationHistorySanitizer::forContext(message.content));
        lines.append(QString());
    }
    QString block = lines.join(QLatin1Char('\n'));
    while (!block.isEmpty() && block.back().isSpace())
        block.chop(1);
    return block;
}

QCoro::Task<std::optional<QString>> AiContextHistoryFileHelper::appendFoldedTurns(QString chatId,
                                                                                  QList<MessageModel> messages) const
{
    const QString path = historyPathForChat(chatId);
    if (path.isEmpty() || messages.isEmpty())
        co_return std::nullopt;
    const QString block = foldBlock(messages);
    const QString root = rootFolder();
    const QString error = co_await QtConcurrent::run(&appendHistoryBlock, path, root, block);
    if (!error.isEmpty())
        throw OrvaneError(OrvaneError::Kind::Plain, error);
    co_return path;
}

std::optional<QString> AiContextHistoryFileHelper::readHistoryForUpload(const QString &chatId) const
{
    const QString path = historyPathForChat(chatId);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(QStringLiteral("Cannot open file, path = '") + path + QLatin1Char('\''),
                          OrvaneError::Kind::FileSystem);
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = QString(decoder(bytes)).trimmed();
    if (decoder.hasError())
        throw OrvaneError(QStringLiteral("Failed to decode data using encoding 'utf-8', path = '") + path +
                              QLatin1Char('\''),
                          OrvaneError::Kind::FileSystem);
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() > uploadCharLimit)
        return text.right(uploadCharLimit);
    return text;
}

} // namespace orvane
