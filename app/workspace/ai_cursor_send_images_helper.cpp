/*
 * Gets a message's attachments to the agent along two routes: as pictures for vision and as files
 * in the project. For vision, resolveForAttachments loads the bytes, prepareVisionImages
 * re-encodes what is too big or of an unsupported type, and stageVisionImagesForWorkspace can swap
 * inline data for a file path. For files, stageMediaAttachments names and writes them, and
 * buildAgentOverlay turns its result into the text that tells the agent where they are. Inline
 * images travel between the steps as base64 text.
 */
#include "app/workspace/ai_cursor_send_images_helper.h"

#include "app/remote/chat_attachment_helper.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/platform/app_constant.h"
#include "app/platform/project_type.h"
#include "app/platform/safe_process_helper.h"
#include "app/remote/chat_attachment_mime.h"
#include "app/toolchain/ffmpeg_cli_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace orvane {

namespace {

// Blank input gives no result, malformed input throws. Decoding is strict because Qt's default
// would skip illegal characters and return wrong bytes. A "data:image/png;base64," prefix is
// therefore an error, as ':' is not in the alphabet.
std::optional<QByteArray> decodeImageData(const QString &data)
{
    if (data.trimmed().isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(data.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw OrvaneError(OrvaneError::Kind::Format, QStringLiteral("Invalid base64 data"));
    return *decoded;
}

bool isProtectedAssetFolder(const QString &path)
{
    return path.startsWith(QLatin1String("public/images/")) || path.startsWith(QLatin1String("public/video/"));
}

qint64 visionByteLimit()
{
    // Measured on the decoded bytes, not on the base64 text, which is a third longer: 1572864
    // bytes become 2097152 characters. The fallback applies when the constant is zero or negative.
    return AppConstant::visionImageMaxBytes > 0 ? AppConstant::visionImageMaxBytes : 1572864;
}

} // namespace

bool AiCursorSendImagesHelper::isSdkVisionMime(const QString &mimeType)
{
    static const QStringList types{"image/jpeg", "image/jpg", "image/png", "image/gif", "image/webp"};
    return types.contains(mimeType.trimmed().toLower());
}

// Gives a lower-case image type. An empty type, one outside image/ and SVG all turn into
// image/png; this changes the label and not the bytes. Other image types such as image/heic pass
// through, and _prepareOneVisionImage sorts them out with isSdkVisionMime.
QString AiCursorSendImagesHelper::_normalizeImageMime(const QString &mimeType)
{
    const QString t = mimeType.trimmed().toLower();
    if (t.startsWith(QLatin1String("image/")) && t != QLatin1String("image/svg+xml"))
        return t;
    return QStringLiteral("image/png");
}

// Names both ffmpeg's input file and the staged vision files. A type not listed here gets .png.
QString AiCursorSendImagesHelper::_extensionForVisionMime(const QString &mimeType)
{
    const QString t = mimeType.trimmed().toLower();
    if (t == QLatin1String("image/jpeg") || t == QLatin1String("image/jpg"))
        return QStringLiteral(".jpg");
    if (t == QLatin1String("image/gif"))
        return QStringLiteral(".gif");
    if (t == QLatin1String("image/webp"))
        return QStringLiteral(".webp");
    if (t == QLatin1String("image/heic") || t == QLatin1String("image/heif"))
        return QStringLiteral(".heic");
    return QStringLiteral(".png");
}

// Parameters are taken by value because a suspended coroutine can outlive the caller's arguments.
// Attachments that are not images or have no bytes are left out. An exception from the loader is
// not caught here and ends the whole call.
QCoro::Task<QList<CursorSendImage>> AiCursorSendImagesHelper::resolveForAttachments(
    QList<MessageAttachmentModel> attachments, ByteLoader loader)
{
    QList<CursorSendImage> images;
    for (const MessageAttachmentModel &attachment : attachments) {
        if (!ChatAttachmentMime::isImageMime(attachment.mimeType))
            continue;
        const std::optional<QByteArray> bytes = co_await loader(attachment);
        if (!bytes || bytes->isEmpty())
            continue;
        images.append(CursorSendImage{QString::fromLatin1(bytes->toBase64()), std::nullopt,
                                      _normalizeImageMime(attachment.mimeType)});
    }
    co_return images;
}

// No result tells the caller to try another way: ffmpeg is missing, could not be run, ended with
// an error code or wrote nothing. Exceptions inside the try block are logged, not passed on.
QCoro::Task<std::optional<QByteArray>> AiCursorSendImagesHelper::_convertToJpeg(QByteArray bytes, QString mimeType)
{
    const std::optional<QString> ffmpeg = FfmpegCliHelper::resolveFfmpeg();
    if (!ffmpeg)
        co_return std::nullopt;
    // Removed with its contents when it goes out of scope, whatever happens.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("orvane_vision_enc_XXXXXX")));
    try {
        if (!folder.isValid())
            throw OrvaneError(OrvaneError::Kind::FileSystem, folder.errorString());
        const QString input = folder.filePath(QStringLiteral("in") + _extensionForVisionMime(mimeType));
        const QString output = folder.filePath(QStringLiteral("out.jpg"));
        QFile in(input);
        // The flush pushes buffered bytes to the file, so a full disk shows up here and not as a
        // truncated picture for ffmpeg to read.
        if (!in.open(QIODevice::WriteOnly) || in.write(bytes) != bytes.size() || !in.flush())
            throw OrvaneError(OrvaneError::Kind::FileSystem, in.errorString());
        in.close();
        ProcessRunOptions options;
        options.environment = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
        // Scales down but never up: the width is the smaller of jpegMaxWidth and the source width,
        // and -2 lets the height follow, rounded to an even number. With a limit of 1000,
        // 4000x3000 becomes 1000x750 and 800x600 keeps its size. The inner quotes stop the comma
        // in min() from separating filters.
        const QStringList arguments{
            QStringLiteral("-y"), QStringLiteral("-i"), input, QStringLiteral("-vf"),
            QStringLiteral("scale='min(%1,iw)':-2").arg(AppConstant::jpegMaxWidth), QStringLiteral("-q:v"),
            QStringLiteral("4"), output};
        const ProcessResult result = co_await SafeProcessHelper::runWithTimeout(*ffmpeg, arguments, ffmpegTimeoutMs,
                                                                                options);
        QFile out(output);
        if (result.exitCode == 0 && out.open(QIODevice::ReadOnly)) {
            const QByteArray jpeg = out.readAll();
            if (!jpeg.isEmpty())
                co_return jpeg;
        }
    } catch (...) {
        log(QStringLiteral("AiCursorSendImagesHelper._convertToJpeg: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// The way out that needs no external program. The reader gets no file name or format and goes by
// the content, and it reads one frame, so an animation comes out as a still picture.
std::optional<QByteArray> AiCursorSendImagesHelper::_convertToPng(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QByteArray data = bytes;
    QBuffer source(&data);
    QImageReader reader(&source);
    const QImage frame = reader.read();
    if (frame.isNull()) {
        log(QStringLiteral("AiCursorSendImagesHelper._convertToPng: ") + reader.errorString());
        return std::nullopt;
    }
    QByteArray png;
    QBuffer sink(&png);
    if (!sink.open(QIODevice::WriteOnly) || !frame.save(&sink, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

// A path wins over inline data. Whatever the source, the result carries base64 data and no path.
// An image that cannot be read or decoded gives no result instead of an error, so the caller can
// go on with the others.
QCoro::Task<std::optional<CursorSendImage>> AiCursorSendImagesHelper::_prepareOneVisionImage(CursorSendImage image)
{
    std::optional<QByteArray> bytes;
    try {
        const QString path = image.path.value_or(QString()).trimmed();
        if (!path.isEmpty()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw OrvaneError(OrvaneError::Kind::FileSystem, file.errorString() + QStringLiteral(", path = '") +
                                                                     path + QLatin1Char('\''));
            bytes = file.readAll();
        } else {
            bytes = decodeImageData(image.data);
        }
    } catch (...) {
        log(QStringLiteral("AiCursorSendImagesHelper._prepareOneVisionImage: ") + errorText(std::current_exception()));
        co_return std::nullopt;
    }
    if (!bytes || bytes->isEmpty())
        co_return std::nullopt;
    const QString type = _normalizeImageMime(image.mimeType);
    const bool acceptable = isSdkVisionMime(type);
    // Exactly at the limit still passes untouched. JPEG through ffmpeg is tried first, then PNG
    // through Qt. If both fail, an oversized picture of a supported type goes on as it is, whereas
    // a HEIC one is dropped.
    if (!acceptable || bytes->size() > visionByteLimit()) {
        const std::optional<QByteArray> jpeg = co_await _convertToJpeg(*bytes, type);
        if (jpeg)
            co_return CursorSendImage{QString::fromLatin1(jpeg->toBase64()), std::nullopt, QStringLiteral("image/jpeg")};
        if (const auto png = _convertToPng(*bytes))
            co_return CursorSendImage{QString::fromLatin1(png->toBase64()), std::nullopt, QStringLiteral("image/png")};
        if (!acceptable)
            co_return std::nullopt;
    }
    co_return CursorSendImage{QString::fromLatin1(bytes->toBase64()), std::nullopt, type};
}

QCoro::Task<QList<CursorSendImage>> AiCursorSendImagesHelper::prepareVisionImages(QList<CursorSendImage> images)
{
    QList<CursorSendImage> prepared;
    for (const CursorSendImage &image : images) {
        // One after the other, which keeps the order and runs at most one ffmpeg at a time for
        // this call.
        const std::optional<CursorSendImage> one = co_await _prepareOneVisionImage(image);
        if (one)
            prepared.append(*one);
    }
    co_return prepared;
}

QCoro::Task<QList<CursorSendImage>> AiCursorSendImagesHelper::stageVisionImagesForWorkspace(
    QList<CursorSendImage> images, QString projectRoot, ProjectFileWriter write)
{
    if (images.isEmpty())
        co_return QList<CursorSendImage>();
    // Without a project root there is nowhere to write, so the images keep their inline data.
    if (projectRoot.trimmed().isEmpty())
        co_return images;
    QList<CursorSendImage> staged;
    for (int i = 0; i < images.size(); ++i) {
        const CursorSendImage &image = images[i];
        if (!image.path.value_or(QString()).trimmed().isEmpty()) {
            staged.append(image);
            continue;
        }
        std::optional<QByteArray> bytes;
        try {
            bytes = decodeImageData(image.data);
        } catch (...) {
            continue;
        }
        if (!bytes || bytes->isEmpty())
            continue;
        // The number is the position in the input list, not a count of staged files: if image 1 of
        // three cannot be decoded, the names are vision_0 and vision_2.
        const QString path = stagingFolder + QStringLiteral("vision_%1").arg(i) + _extensionForVisionMime(image.mimeType);
        try {
            const bool written = co_await write(*bytes, projectRoot, path);
            // The path replaces the data, so the picture is not carried twice. A refused or failed
            // write drops this image and the loop goes on.
            if (written)
                staged.append(CursorSendImage{QString(), path, image.mimeType});
        } catch (...) {
            log(QStringLiteral("AiCursorSendImagesHelper.stageVisionImagesForWorkspace: ") +
                errorText(std::current_exception()));
        }
    }
    co_return staged;
}

bool AiCursorSendImagesHelper::hasStageableMedia(const QList<MessageAttachmentModel> &attachments)
{
    for (const auto &attachment : attachments) {
        if (ChatAttachmentMime::isStageableMediaMime(attachment.mimeType))
            return true;
    }
    return false;
}

// In a web project a video goes to public/video/ and everything else to public/images/; other
// projects use the staging folder for both. The two public prefixes have to match
// isProtectedAssetFolder, or the look at existing files is skipped.
QString AiCursorSendImagesHelper::stagingRelativePath(const QString &fileName, const QString &mimeType,
                                                      const QString &projectTypeId)
{
    const QString name = ChatAttachmentHelper::sanitizeFileName(fileName);
    if (ProjectType::isWebTypeId(projectTypeId)) {
        if (ChatAttachmentMime::isVideoMime(mimeType))
            return QStringLiteral("public/video/") + name;
        return QStringLiteral("public/images/") + name;
    }
    return stagingFolder + name;
}

// Puts a counter before the last extension, starting at 2. With public/images/logo.png taken the
// result is public/images/logo_2.png, or logo_3.png if that is taken as well; archive.tar.gz gives
// archive.tar_2.gz. The comparison is case-sensitive and looks at the set alone, not at the disk.
QString AiCursorSendImagesHelper::_uniqueRelativePath(const QString &path, const QSet<QString> &taken)
{
    if (!taken.contains(path))
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Position 0 is excluded so that a name such as .env counts as all stem: .env_2 and not
    // _2.env.
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = folder + stem + QStringLiteral("_%1").arg(n) + extension;
        if (!taken.contains(candidate))
            return candidate;
    }
}

// Loads, names, writes and records one attachment after another. Those that are not media, have no
// bytes or whose write returns false are left out of the result. An exception from the loader or
// the writer ends the call, and files written before it stay where they are.
QCoro::Task<QList<StagedChatImageAttachment>> AiCursorSendImagesHelper::stageMediaAttachments(
    QList<MessageAttachmentModel> attachments, QString projectRoot, QString projectTypeId, ByteLoader loader,
    QSet<QString> visionFileNames, ProjectFileWriter write, CloudFileLister listCloud)
{
    QList<StagedChatImageAttachment> staged;
    if (attachments.isEmpty())
        co_return staged;
    QSet<QString> taken;
    bool cloudListed = false;
    for (const MessageAttachmentModel &attachment : attachments) {
        if (!ChatAttachmentMime::isStageableMediaMime(attachment.mimeType))
            continue;
        const std::optional<QByteArray> bytes = co_await loader(attachment);
        if (!bytes || bytes->isEmpty())
            continue;
        const QString wanted = stagingRelativePath(attachment.fileName, attachment.mimeType, projectTypeId);
        // The project's own assets are never overwritten: the files already
        // there count as taken.
        if (isProtectedAssetFolder(wanted)) {
            const auto projectId = CloudWorkspaceHelper::projectIdFromRoot(projectRoot);
            if (projectId && !cloudListed) {
                // Set before the await, so the listing is requested once per call however many
                // attachments follow.
                cloudListed = true;
                try {
                    // No co_await inside a conditional expression: g++ 12
                    // corrupts the frame.
                    QStringList files;
                    if (listCloud)
                        files = co_await listCloud(*projectId);
                    else
                        files = co_await WorkspaceGatewayClient::instance().listFiles(*projectId);
                    // Stored in project-relative form, like the paths from stagingRelativePath;
                    // otherwise the two would not compare equal.
                    for (const QString &file : files)
                        taken.insert(CloudWorkspaceHelper::toProjectRelativePath(file));
                } catch (...) {
                    log(QStringLiteral("AiCursorSendImagesHelper.stageMediaAttachments: ") +
                        errorText(std::current_exception()));
                }
            }
            if (!projectId) {
                QString candidate = wanted;
                for (;;) {
                    candidate = _uniqueRelativePath(candidate, taken);
                    const auto onDisk = PathConfinement::resolve(projectRoot, candidate);
                    if (!onDisk || !QFile::exists(*onDisk))
                        break;
                    taken.insert(candidate);
                }
            }
        }
        const QString path = _uniqueRelativePath(wanted, taken);
        // Reserves the name for the rest of the loop: two attachments both called logo.png in one
        // message do not get the same path.
        taken.insert(path);
        bool written = false;
        try {
            written = co_await write(*bytes, projectRoot, path);
        } catch (...) {
            log(QStringLiteral("AiCursorSendImagesHelper.stageMediaAttachments: ") + errorText(std::current_exception()));
            throw;
        }
        if (!written)
            continue;
        QString type = attachment.mimeType.trimmed().toLower();
        if (ChatAttachmentMime::isImageMime(attachment.mimeType))
            type = _normalizeImageMime(type);
        else if (type.isEmpty())
            type = QStringLiteral("application/octet-stream");
        // visionFileNames is matched against the name as attached, not the sanitized or numbered
        // one on disk.
        staged.append(StagedChatImageAttachment{attachment.fileName, path, type,
                                                visionFileNames.contains(attachment.fileName)});
    }
    co_return staged;
}

// Describes the attachments to the agent in this order: images, videos, then the list of staged
// files or, if nothing was staged, a request to attach again. Empty when there is no stageable
// media, so a plain message gets no heading.
QString AiCursorSendImagesHelper::buildAgentOverlay(const QList<MessageAttachmentModel> &attachments,
                                                    const QList<StagedChatImageAttachment> &staged,
                                                    bool frameToolsMissing, const QHash<QString, int> &frameCounts)
{
    if (attachments.isEmpty() || !hasStageableMedia(attachments))
        return QString();
    QList<MessageAttachmentModel> media;
    int images = 0;
    for (const auto &attachment : attachments) {
        if (!ChatAttachmentMime::isStageableMediaMime(attachment.mimeType))
            continue;
        media.append(attachment);
        if (ChatAttachmentMime::isImageMime(attachment.mimeType))
            ++images;
    }
    // Whatever is stageable and not an image is counted as a video.
    const int videos = int(media.size()) - images;
    QStringList lines{QStringLiteral("## Orvane chat attachments (binding)")};
    if (images > 0) {
        bool anyNonVideo = false;
        // If nothing but videos was staged, the images did not reach the disk, and the agent is
        // told to ask for them again instead of being sent to a path.
        for (const auto &s : staged)
            anyNonVideo = anyNonVideo || !ChatAttachmentMime::isVideoMime(s.mimeType);
        if (anyNonVideo)
            lines << QStringLiteral("The user attached ") +
                         (images == 1 ? QStringLiteral("an image") : QStringLiteral("%1 images").arg(images)) +
                         QStringLiteral(" with this message. The file is saved in this project (project storage). "
                                        "Open the path below with the Read tool and treat the pixels as ground truth "
                                        "— do not guess from the filename.");
        else
            lines << QStringLiteral("The user attached image(s) with this message, but they could not be saved into "
                                    "the project. Ask the user to re-attach a smaller screenshot.");
    }
    if (videos > 0) {
        int frames = 0;
        for (auto it = frameCounts.begin(); it != frameCounts.end(); ++it)
            frames += std::max(it.value(), 0);
        QString line = QStringLiteral("The user attached ") +
                       (videos == 1 ? QStringLiteral("a video") : QStringLiteral("%1 videos").arg(videos));
        if (frames > 0)
            line += QStringLiteral(". Full clips are staged on disk (SDK does not accept inline video bytes). %1 "
                                   "sampled JPEG frame(s) from the clip(s) are also in the SDK `images` field for "
                                   "visual context — not full motion or timing.")
                        .arg(frames);
        else if (frameToolsMissing)
            line += QStringLiteral(". ffmpeg/ffprobe was not available on PATH, so no preview frames were sent to "
                                   "vision — use the staged paths below (install ffmpeg for sampled frames).");
        else
            line += QStringLiteral(" with this message. Videos are staged on disk only — wire them with `<video "
                                   "src=\"…\">` or equivalent using the paths below.");
        lines << line;
    }
    if (!staged.isEmpty()) {
        lines << QStringLiteral("Files are staged on disk at these project-relative paths — use them in the "
                                "codebase. Do NOT search the workspace for `@filename` tokens from the chat UI.");
        for (const auto &s : staged) {
            // frameCounts is keyed by the attached file name, and value() gives 0 for a name it
            // does not hold, so a video without sampled frames ends as disk only.
            QString delivery;
            if (s.sentAsVision && ChatAttachmentMime::isImageMime(s.mimeType))
                delivery = QStringLiteral("vision + disk");
            else if (frameCounts.value(s.fileName) > 0)
                delivery = QStringLiteral("sampled frames in vision + disk");
            else
                delivery = QStringLiteral("disk only");
            lines << QStringLiteral("- ") + s.fileName + QStringLiteral(" → ") + s.relativePath + QStringLiteral(" (") +
                         s.mimeType + QStringLiteral(", ") + delivery + QLatin1Char(')');
        }
    } else {
        lines << QStringLiteral("Media staging failed — ask the user to re-attach the file if you need the asset on "
                                "disk.");
        for (const auto &m : media)
            lines << QStringLiteral("- ") + m.fileName + QStringLiteral(" (") + m.mimeType + QLatin1Char(')');
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

// True if the paths are equal or one is the tail of the other after a slash, so an absolute path
// matches its project-relative form: /work/app/public/images/a.png and public/images/a.png. The
// slash keeps big_a.png from matching a.png. Backslashes count as slashes, and a blank path
// matches nothing.
bool AiCursorSendImagesHelper::_sameProjectRelativeFile(const QString &a, const QString &b)
{
    QString x = a.trimmed();
    QString y = b.trimmed();
    x.replace(QLatin1Char('\\'), QLatin1Char('/'));
    y.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (x.isEmpty() || y.isEmpty())
        return false;
    return x == y || x.endsWith(QLatin1Char('/') + y) || y.endsWith(QLatin1Char('/') + x);
}

// True when the edited file is a staged attachment and no applied path names it. The first staged
// path that matches decides; later ones are not looked at. With public/images/a.png staged and
// edited, an empty applied list gives true and a list holding that path gives false.
bool AiCursorSendImagesHelper::isUnappliedStagedAttachmentPath(const QStringList &appliedPaths,
                                                               const QString &editedPath,
                                                               const QStringList &stagedPaths)
{
    if (stagedPaths.isEmpty())
        return false;
    for (const QString &staged : stagedPaths) {
        if (!_sameProjectRelativeFile(editedPath, staged))
            continue;
        for (const QString &applied : appliedPaths) {
            // Tested against both spellings, since x/a.png and y/a.png each match a.png but not
            // each other.
            if (_sameProjectRelativeFile(applied, editedPath) || _sameProjectRelativeFile(applied, staged))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace orvane
