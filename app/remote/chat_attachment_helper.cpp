/*
 * Describes local files as chat attachments and supplies their size labels, storage names and
 * bytes. Listing a path uses only its file information and name; the content is read separately by
 * readLocalBytes, which can still fail for a file that was listed. No state is kept between calls,
 * and picking files interactively is left to the ChatFilePicker port.
 */
#include "app/remote/chat_attachment_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/remote/chat_attachment_mime.h"
#include "app/remote/chat_file_picker.h"

#include <QFile>
#include <QFileInfo>

namespace orvane {

QString ChatAttachmentHelper::formatSizeLabel(qint64 bytes)
{
    constexpr qint64 kibibyte = 1024;
    constexpr qint64 mebibyte = 1024 * 1024;
    // The unit is chosen from the exact byte count before rounding: 1023 gives "1023B", 1536 gives
    // "1.5KB" and 1572864 gives "1.5MB".
    if (bytes < kibibyte)
        return QString::number(bytes) + QStringLiteral("B");
    if (bytes >= mebibyte)
        return QString::number(double(bytes) / double(mebibyte), 'f', 1) + QStringLiteral("MB");
    return QString::number(double(bytes) / double(kibibyte), 'f', 1) + QStringLiteral("KB");
}

QString ChatAttachmentHelper::sanitizeFileName(const QString &fileName)
{
    QString name;
    name.reserve(fileName.size());
    // Replacement goes by UTF-16 unit, so "a/b.png" becomes "a_b.png" and an emoji stored as a
    // surrogate pair becomes two underscores.
    for (const QChar c : fileName) {
        // Storage paths take ASCII only: an accented letter is replaced too.
        const char16_t u = c.unicode();
        const bool asciiWord = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        const bool kept = asciiWord || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                          c == QLatin1Char(' ');
        name.append(kept ? c : QLatin1Char('_'));
    }
    name = name.trimmed();
    // Starts true so that an empty name, for which the loop never runs, also gets the fallback.
    // ".." is replaced, "..a" is kept.
    bool onlyDots = true;
    for (const QChar c : name)
        onlyDots = onlyDots && c == QLatin1Char('.');
    return onlyDots ? QStringLiteral("attachment") : name;
}

std::optional<QByteArray> ChatAttachmentHelper::readLocalBytes(const QString &localPath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("ChatAttachmentHelper.readLocalBytes: ") + file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll gives no error of its own, so this check tells a broken read from an empty file,
    // which returns empty bytes rather than none.
    if (file.error() != QFileDevice::NoError) {
        log(QStringLiteral("ChatAttachmentHelper.readLocalBytes: ") + file.errorString());
        return std::nullopt;
    }
    return bytes;
}

QList<ChatPickedFile> ChatAttachmentHelper::pickedFilesFromPaths(const QStringList &paths)
{
    QList<ChatPickedFile> files;
    for (const QString &given : paths) {
        const QString path = given.trimmed();
        if (path.isEmpty())
            continue;
        // The try block sits inside the loop so that a path that throws costs only its own entry.
        try {
            const QFileInfo info(path);
            // False for a folder as well as for a path that doesn't exist.
            if (!info.isFile())
                continue;
            const QString name = info.fileName();
            // The type is judged by the name alone, so a renamed file gets the type of its new
            // ending.
            files.append(ChatPickedFile{name, path, ChatAttachmentMime::mimeTypeFromFileName(name), info.size()});
        } catch (...) {
            log(QStringLiteral("ChatAttachmentHelper.pickedFilesFromPaths: ") + errorText(std::current_exception()));
        }
    }
    return files;
}

QCoro::Task<QList<ChatPickedFile>> ChatAttachmentHelper::pickFiles()
{
    QCoro::Task<QList<ChatPickedFile>> picking = appContainer().port<ChatFilePicker>().pickFiles(pickerTitle);
    // Nothing is caught here: an exception from the picker reaches whoever awaits this task.
    co_return co_await std::move(picking);
}

} // namespace orvane
