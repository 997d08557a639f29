/*
 * Turns a message's video attachments into base64 JPEG stills by running ffprobe once for each
 * clip and ffmpeg once for each still. Clips are handled one after another: the bytes are loaded,
 * written to a temporary folder and probed for their length, then one frame is cut at each
 * computed time. A frame budget shared by the clips of one call shrinks with the frames really
 * obtained, so earlier attachments are served first. A still that fails is left out, and a clip
 * that cannot be written or probed in time gives no frames, while the remaining clips still run.
 */
#include "app/ai/composer_bar/ai_chat_video_keyframe_extractor.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/orvane_process.h"
#include "app/platform/safe_process_helper.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/remote/chat_attachment_mime.h"
#include "app/toolchain/ffmpeg_cli_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>

namespace orvane {
namespace {

// Writes the clip and pushes it to the disk; the error text, or none.
std::optional<QString> keyframeWriteClip(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    // A short write counts as a failure too. The explicit flush brings out errors of the buffered
    // data while they can still be returned, as close() gives no result to check.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    file.close();
    return std::nullopt;
}

// Index and count stay 0 except in the sampling phase, which is the one that counts stills. An
// empty callback is allowed.
void keyframeStep(const AiChatVideoKeyframeHelper::StepCallback &onStep, const QString &name,
                  AiChatVideoReadPhase phase, qint64 index = 0, qint64 count = 0)
{
    if (onStep)
        onStep(AiChatVideoReadStep{name, phase, index, count});
}

} // namespace

AiChatVideoKeyframeExtractor::Tools AiChatVideoKeyframeExtractor::Tools::onSearchPath()
{
    // The lookups are stored here, not run. Each extraction that has videos calls them again.
    return {&FfmpegCliHelper::resolveFfprobe, &FfmpegCliHelper::resolveFfmpeg};
}

AiChatVideoKeyframeExtractor::AiChatVideoKeyframeExtractor() : AiChatVideoKeyframeExtractor(Limits{}, Tools::onSearchPath())
{
}

AiChatVideoKeyframeExtractor::AiChatVideoKeyframeExtractor(Limits limits, Tools tools)
    : m_limits(limits), m_tools(std::move(tools))
{
}

int AiChatVideoKeyframeExtractor::framesPerVideoSetting()
{
    return std::clamp(AppConstant::videoKeyframesPerVideo, AppConstant::videoKeyframesPerVideoMin,
                      AppConstant::videoKeyframesPerVideoMax);
}

int AiChatVideoKeyframeExtractor::framesInAllSetting()
{
    // Not clamped: with zero or less, the clip loop in extractForAttachments ends before the first
    // video.
    return AppConstant::videoKeyframesPerMessage;
}

bool AiChatVideoKeyframeExtractor::shouldExtract(bool optIn)
{
    Q_UNUSED(optIn);
    return true;
}

// Spreads the times evenly from the start to just before the end. With count 4 and 10 seconds,
// last is 9.95 and the step 9.95 / 3, giving 0, 3.317, 6.633 and 9.95.
QList<double> AiChatVideoKeyframeExtractor::computeSampleTimestamps(int count, double durationSec)
{
    // A count below 1 is treated as 1. The early return for a single still also keeps the division
    // by n - 1 below from dividing by zero.
    const int n = std::max(1, count);
    if (n == 1)
        return {0.0};
    // NaN, infinite and negative lengths become 0, the same value _probeDurationSec gives for an
    // unknown length.
    const double duration = std::isfinite(durationSec) && durationSec > 0.0 ? durationSec : 0.0;
    QList<double> times;
    times.reserve(n);
    if (duration == 0.0) {
        for (int i = 0; i < n; ++i)
            times.append(0.0);
        return times;
    }
    // A seek to the very end of a clip finds no picture, so the last time stays 0.05 seconds
    // before it. A clip of 0.03 seconds would give -0.02, which the clamp lifts to 0.
    const double last = std::clamp(duration - 0.05, 0.0, duration);
    for (int i = 0; i < n; ++i)
        times.append(i * last / (n - 1));
    return times;
}

QStringList AiChatVideoKeyframeExtractor::probeArguments(const QString &clipPath)
{
    // These output options drop section lines and key names, so stdout holds the bare number that
    // _probeDurationSec parses.
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-show_entries"),
            QStringLiteral("format=duration"),
            QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1:nokey=1"),
            clipPath};
}

// With -ss before -i, ffmpeg seeks in the input instead of decoding everything up to that time.
// The time is written in fixed notation with three decimals, so 3.31667 becomes "3.317" and never
// takes an exponent.
QStringList AiChatVideoKeyframeExtractor::frameArguments(const QString &clipPath, double timeSec)
{
    // The scale limits the width to 1280 without enlarging: 1920x1080 becomes 1280x720, and
    // 640x360 stays as it is. The -2 keeps the aspect ratio with an even height, and the quotes
    // keep the comma in min() from ending the filter. The final "-" sends the picture to stdout,
    // where _extractJpegFrame collects it.
    return {QStringLiteral("-v"),        QStringLiteral("error"),
            QStringLiteral("-ss"),       QString::number(timeSec, 'f', 3),
            QStringLiteral("-i"),        clipPath,
            QStringLiteral("-frames:v"), QStringLiteral("1"),
            QStringLiteral("-vf"),       QStringLiteral("scale='min(1280,iw)':-2"),
            QStringLiteral("-f"),        QStringLiteral("image2pipe"),
            QStringLiteral("-vcodec"),   QStringLiteral("mjpeg"),
            QStringLiteral("-")};
}

QString AiChatVideoKeyframeExtractor::_safeTempName(const QString &videoName)
{
    // Slashes become "_", so the copy stays inside its folder.
    return ChatAttachmentHelper::sanitizeFileName(videoName);
}

// The arguments are taken by value so that they live in the coroutine across its suspensions. The
// extractor itself is not kept alive by the task: m_limits is read after a co_await, so the object
// must outlive it.
QCoro::Task<AiChatVideoKeyframeResult>
AiChatVideoKeyframeExtractor::extractForAttachments(QList<MessageAttachmentModel> attachments, StepCallback onStep,
                                                    ByteLoader loadBytes)
{
    AiChatVideoKeyframeResult result;
    QList<MessageAttachmentModel> videos;
    for (const MessageAttachmentModel &attachment : attachments) {
        if (ChatAttachmentMime::isVideoMime(attachment.mimeType))
            videos.append(attachment);
    }
    if (videos.isEmpty())
        co_return result;

    // Reported before the tools are looked up. The first video gets the same step again further
    // down, so listeners must accept a repeated reading step.
    keyframeStep(onStep, videos.first().fileName, AiChatVideoReadPhase::reading);
    // An empty lookup counts as a tool not found; calling an empty std::function would throw.
    const std::optional<QString> ffprobe = m_tools.ffprobe ? m_tools.ffprobe() : std::nullopt;
    const std::optional<QString> ffmpeg = m_tools.ffmpeg ? m_tools.ffmpeg() : std::nullopt;
    if (!ffprobe || !ffmpeg) {
        log(QStringLiteral("AiChatVideoKeyframeHelper: %1 not found on the search path; install the ffmpeg package "
                           "to sample video frames")
                .arg(!ffprobe ? QStringLiteral("ffprobe") : QStringLiteral("ffmpeg")));
        for (const MessageAttachmentModel &video : videos)
            keyframeStep(onStep, video.fileName, AiChatVideoReadPhase::reading);
        // Lets the caller tell missing tools from videos that merely gave no frames.
        result.frameToolsMissing = true;
        co_return result;
    }

    const QMap<QString, QString> environment = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    // With 8 frames in all and 6 per video, the first clip may take 6 and the second min(2, 6) =
    // 2, after which the loop stops. If the first clip yields only 4, the second may take 4.
    int budget = m_limits.framesInAll;
    for (const MessageAttachmentModel &video : videos) {
        if (budget <= 0)
            break;
        keyframeStep(onStep, video.fileName, AiChatVideoReadPhase::reading);
        if (!loadBytes)
            continue;
        QCoro::Task<std::optional<QByteArray>> loading = loadBytes(video);
        const std::optional<QByteArray> bytes = co_await std::move(loading);
        // A clip skipped here or for lack of frames uses up none of the budget.
        if (!bytes || bytes->isEmpty())
            continue;
        const int wanted = std::min(budget, m_limits.framesPerVideo);
        QCoro::Task<QList<QByteArray>> cutting =
            _extractFromBytes(*bytes, environment, *ffprobe, *ffmpeg, video.fileName, wanted, onStep);
        const QList<QByteArray> frames = co_await std::move(cutting);
        if (frames.isEmpty())
            continue;
        result.frameCounts.insert(video.fileName, int(frames.size()));
        for (const QByteArray &frame : frames)
            result.frames.append(AiChatVideoKeyframe{QString::fromLatin1(frame.toBase64()),
                                                     QStringLiteral("image/jpeg"), video.fileName});
        keyframeStep(onStep, video.fileName, AiChatVideoReadPhase::watching);
        budget -= int(frames.size());
    }
    co_return result;
}

QCoro::Task<QList<QByteArray>> AiChatVideoKeyframeExtractor::_extractFromBytes(QByteArray bytes,
                                                                              QMap<QString, QString> environment,
                                                                              QString ffprobe, QString ffmpeg,
                                                                              QString videoName, int count,
                                                                              StepCallback onStep) const
{
    QList<QByteArray> frames;
    // A private folder (0700) per clip; removed below and, should the
    // coroutine be dropped midway, by its own destructor.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(tempFolderPrefix + QStringLiteral("XXXXXX")));
    try {
        if (!folder.isValid())
            throw OrvaneError(QStringLiteral("temporary folder: ") + folder.errorString());
        const QString clipPath = folder.path() + QLatin1Char('/') + _safeTempName(videoName);
        // The write runs on a pool thread, so the calling thread is not held up by the disk. It
        // must finish before the probe, which reads the same file.
        QFuture<std::optional<QString>> writing = QtConcurrent::run(keyframeWriteClip, clipPath, bytes);
        const std::optional<QString> writeError = co_await writing;
        if (writeError)
            throw OrvaneError(QStringLiteral("write ") + *writeError);
        QCoro::Task<double> probing = _probeDurationSec(environment, ffprobe, clipPath);
        const double duration = co_await std::move(probing);
        const QList<double> times = computeSampleTimestamps(count, duration);
        for (qsizetype i = 0; i < times.size(); ++i) {
            // The index is 1-based: the first of four stills reports 1 of 4.
            keyframeStep(onStep, videoName, AiChatVideoReadPhase::sampling, i + 1, times.size());
            QCoro::Task<std::optional<QByteArray>> cutting = _extractJpegFrame(environment, ffmpeg, clipPath, times[i]);
            const std::optional<QByteArray> frame = co_await std::move(cutting);
            // A failed still leaves no gap, so the list may be shorter than count but stays in
            // time order.
            if (frame && !frame->isEmpty())
                frames.append(*frame);
        }
    } catch (...) {
        log(QStringLiteral("AiChatVideoKeyframeHelper._extractFromBytes: ") + errorText(std::current_exception()));
        // Failures of single stills are handled in _extractJpegFrame and do not come here. What
        // does come here drops the whole clip, including stills already cut.
        frames.clear();
    }
    folder.remove();
    co_return frames;
}

QCoro::Task<double> AiChatVideoKeyframeExtractor::_probeDurationSec(QMap<QString, QString> environment,
                                                                    QString ffprobe, QString clipPath) const
{
    ProcessRunOptions options;
    options.environment = environment;
    // A time-out throws: the clip then gives no frames.
    QCoro::Task<ProcessResult> running =
        SafeProcessHelper::runWithTimeout(ffprobe, probeArguments(clipPath), m_limits.probeTimeoutMs, options);
    const ProcessResult probed = co_await std::move(running);
    if (probed.exitCode != 0)
        co_return 0.0;
    bool ok = false;
    // ffprobe ends its line with a newline, hence the trim: "12.480000\n" gives 12.48. Text such
    // as "N/A" does not parse and gives 0.0.
    const double seconds = probed.stdoutText.trimmed().toDouble(&ok);
    co_return ok ? seconds : 0.0;
}

// The run ends by normal exit, by the size cap or by the time limit. In the last two cases the
// process is killed, so the one wait on the exit code covers all three.
QCoro::Task<std::optional<QByteArray>> AiChatVideoKeyframeExtractor::_extractJpegFrame(
    QMap<QString, QString> environment, QString ffmpeg, QString clipPath, double timeSec) const
{
    std::optional<QByteArray> none;
    try {
        ProcessRunOptions options;
        options.environment = environment;
        QCoro::Task<std::shared_ptr<OrvaneProcess>> starting =
            SafeProcessHelper::start(ffmpeg, frameArguments(clipPath, timeSec), options);
        const std::shared_ptr<OrvaneProcess> process = co_await std::move(starting);
        // ffmpeg reads commands from its standard input; closing it leaves nothing to wait for.
        QCoro::Task<void> closing = process->closeStdin();
        co_await std::move(closing);

        // Shared ownership lets the callbacks below hold the buffer and flag themselves;
        // references to locals would dangle if the coroutine were dropped while a callback could
        // still run.
        auto output = std::make_shared<QByteArray>();
        auto stopped = std::make_shared<bool>(false);
        const qint64 cap = m_limits.maxFrameBytes;
        Subscription outSub = process->listenStdout([output, stopped, cap, process](const QByteArray &chunk) {
            if (*stopped)
                return;
            // Tested before appending, so the buffer never grows past the cap. Output of exactly
            // the cap is still accepted.
            if (output->size() + chunk.size() > cap) {
                // No still is that large: stop reading and end the run.
                *stopped = true;
                output->clear();
                process->kill(SIGKILL);
                return;
            }
            output->append(chunk);
        });
        // Error output is read and thrown away, since a child process blocks once an unread pipe
        // is full.
        Subscription errSub = process->listenStderr([](const QByteArray &) {});
        TimerHandle limit = Clock::instance().singleShot(m_limits.frameTimeoutMs, [process, stopped] {
            *stopped = true;
            process->kill(SIGKILL);
        });
        QCoro::Task<int> exiting = process->exitCode();
        const int exitCode = co_await std::move(exiting);
        // The process has ended, so the timer must not fire and kill it afterwards.
        limit.cancel();
        outSub.cancel();
        errSub.cancel();
        // The flag is checked besides the exit code, so partial output of a stopped run is never
        // taken for a picture.
        if (*stopped || exitCode != 0 || output->isEmpty())
            co_return none;
        std::optional<QByteArray> frame = *output;
        co_return frame;
    } catch (...) {
        log(QStringLiteral("AiChatVideoKeyframeHelper._extractJpegFrame: ") + errorText(std::current_exception()));
    }
    co_return none;
}

} // namespace orvane
