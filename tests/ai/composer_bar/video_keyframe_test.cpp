/*
 * Drives AiChatVideoKeyframeExtractor end to end against fake ffprobe and ffmpeg shell scripts,
 * plus one run with the installed tools. The fakes and the tests talk through files in one temp
 * folder: control files set before a run steer the scripts, and the logs they append are read back
 * afterwards as argument lists, clip folders and call counts. runKeyframes starts the extraction
 * with a recording step callback and loader, lets a test step in while it runs, then waits for its
 * end. Time limits are reached by moving the fake clock, which must exist before the extraction
 * starts.
 */
#include "app/ai/composer_bar/ai_chat_video_keyframe_extractor.h"
#include "app/toolchain/ffmpeg_cli_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::test;

namespace {

// Fake ffprobe and ffmpeg in a folder of their own. Both log every call
// (tool, then one argument a line, then "--") and note the clip's folder
// with its permissions. ffprobe prints the duration file's text and exits
// with the probe_exit file's code, or notes "probe_hanging" and sleeps until
// killed when probe_hang exists. ffmpeg acts by the line of the modes file for its n-th call: "ok"
// (the default) writes eight JPEG-like bytes ending in n, "fail" exits 1,
// "hang" notes "hanging" and sleeps until killed, "big" writes 4000 bytes.
class FakeVideoTools {
public:
    // The "%1" in both scripts becomes this object's folder, so each instance has its own logs,
    // counter and control files, and two tests never see each other's calls.
    FakeVideoTools()
    {
        // The clip is taken as the last argument, which the loop leaves in `clip`. The call and
        // the folder are logged before the hang check, so a probe that never finishes still shows
        // up in both logs. `exec` puts sleep in place of the shell, so killing the started process
        // ends the sleep too and leaves no child holding the output pipe.
        write(QStringLiteral("ffprobe"), QStringLiteral(R"SH(#!/bin/sh
{ echo ffprobe; for a in "$@"; do echo "$a"; done; echo --; } >> "%1/calls.log"
for a in "$@"; do clip="$a"; done
d=$(dirname "$clip"); echo "$d $(stat -c %a "$d")" >> "%1/folders.log"
if [ -e "%1/probe_hang" ]; then touch "%1/probe_hanging"; exec sleep 30; fi
cat "%1/duration" 2>/dev/null || echo 10
exit $(cat "%1/probe_exit" 2>/dev/null || echo 0)
)SH"));
        // `count` lives in a file because each call is a new process; it runs on across clips, so
        // the fifth frame of a message has n = 5 whichever clip it is from. A missing modes file
        // or a line past its end gives an empty mode, which matches no case and falls through to
        // the normal frame.
        write(QStringLiteral("ffmpeg"), QStringLiteral(R"SH(#!/bin/sh
{ echo ffmpeg; for a in "$@"; do echo "$a"; done; echo --; } >> "%1/calls.log"
n=$(( $(cat "%1/count" 2>/dev/null || echo 0) + 1 )); echo $n > "%1/count"
mode=$(sed -n "${n}p" "%1/modes" 2>/dev/null)
case "$mode" in
  fail) exit 1 ;;
  hang) touch "%1/hanging"; exec sleep 30 ;;
  big) head -c 4000 /dev/zero; exit 0 ;;
esac
printf '\377\330\377JPEG%s' "$n"
)SH"));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Sets a control file, replacing its old text. It returns void because ASSERT_TRUE can only be
    // used in such a function.
    void put(const QString &name, const QByteArray &text) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // A file that was never written reads as an empty list, so "no tool was started" needs no
    // special case in the tests.
    QStringList lines(const QString &name) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Each call's argument list, "ffprobe"/"ffmpeg" first.
    QList<QStringList> calls() const
    {
        // A call is added only when its closing "--" is read, and an empty argument would be lost,
        // as lines() drops empty lines.
        QList<QStringList> all;
        QStringList current;
        for (const QString &line : lines(QStringLiteral("calls.log"))) {
            if (line == QLatin1String("--")) {
                all << current;
                current.clear();
            } else {
                current << line;
            }
        }
        return all;
    }

    // Returns the two lookups the extractor asks for its tools; a false flag makes that lookup
    // answer "not installed" though the script exists. The paths are captured by value, but the
    // scripts vanish with m_dir, so this object must outlive each run.
    AiChatVideoKeyframeExtractor::Tools tools(bool withFfprobe = true, bool withFfmpeg = true) const
    {
        const QString probe = path(QStringLiteral("ffprobe"));
        const QString cut = path(QStringLiteral("ffmpeg"));
        return {[withFfprobe, probe]() -> std::optional<QString> {
                    return withFfprobe ? std::optional<QString>(probe) : std::nullopt;
                },
                [withFfmpeg, cut]() -> std::optional<QString> {
                    return withFfmpeg ? std::optional<QString>(cut) : std::nullopt;
                }};
    }

private:
    void write(const QString &name, const QString &script)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // arg() replaces each "%1" and leaves "%a" and "%s" alone, as only a percent sign followed
        // by digits is a place marker.
        file.write(script.arg(m_dir.path()).toUtf8());
        // Closing flushes the script to disk, and the owner's execute bit set next is what lets it
        // start as a program.
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir m_dir;
};

MessageAttachmentModel keyframeAttachment(const QString &name, const QString &mime = QStringLiteral("video/mp4"))
{
    MessageAttachmentModel attachment;
    attachment.fileName = name;
    attachment.mimeType = mime;
    return attachment;
}

// What one run showed from outside: steps as "phase name index/count", the names the loader was
// asked for, and the result.
struct KeyframeRun {
    QStringList steps;
    QStringList loads;
    AiChatVideoKeyframeResult result;
};

// Runs the extractor; the loader answers nothing for names starting "gone".
// `whileRunning` is called once with the running extraction, before it is
// waited for to its end.
KeyframeRun runKeyframes(
    AiChatVideoKeyframeExtractor &extractor, const QList<MessageAttachmentModel> &attachments,
    const std::function<void(const std::shared_ptr<Observed<AiChatVideoKeyframeResult>> &)> &whileRunning = {})
{
    // Both callbacks below write into this local by reference, which is why the extraction is
    // waited for before it is returned.
    KeyframeRun run;
    auto onStep = [&run](const AiChatVideoReadStep &step) {
        const char *phase = step.phase == AiChatVideoReadPhase::reading    ? "reading"
                            : step.phase == AiChatVideoReadPhase::sampling ? "sampling"
                                                                           : "watching";
        run.steps << QStringLiteral("%1 %2 %3/%4").arg(QLatin1String(phase), step.name).arg(step.frameIndex).arg(step.frameCount);
    };
    auto loader = [&run](const MessageAttachmentModel &attachment) -> QCoro::Task<std::optional<QByteArray>> {
        // Noted before the name is checked, so a clip that cannot be read still counts as asked
        // for.
        run.loads << attachment.fileName;
        std::optional<QByteArray> bytes;
        if (!attachment.fileName.startsWith(QLatin1String("gone")))
            bytes = QByteArray("not really a clip");
        co_return bytes;
    };
    // The callbacks are named variables on purpose: a coroutine lambda keeps its captures in the
    // lambda object, not in the coroutine, so `loader` has to live until the extraction ends.
    auto extracting = observe(extractor.extractForAttachments(attachments, onStep, loader));
    if (whileRunning)
        whileRunning(extracting);
    if (!pumpUntil([&] { return extracting->done; }, 30000))
        throw std::runtime_error("the extraction did not finish in time");
    // An error comes out as an exception that fails the test, and has to be looked at before the
    // value is taken.
    if (extracting->error)
        std::rethrow_exception(extracting->error);
    run.result = std::move(*extracting->value);
    return run;
}

// Their limits run on the fake clock (each test holds one): only a test that
// moves the clock on reaches them, so a slow machine never cuts a good run.
AiChatVideoKeyframeExtractor::Limits quickLimits()
{
    AiChatVideoKeyframeExtractor::Limits limits;
    limits.probeTimeoutMs = 300;
    limits.frameTimeoutMs = 300;
    // Lies between the fakes' two sizes: a normal frame of 8 bytes passes, a "big" one of 4000
    // does not.
    limits.maxFrameBytes = 1000;
    return limits;
}

// The base64 text of the fake ffmpeg's n-th frame. The last "\xff" ends where it should because
// "J" is no hex digit.
QString fakeFrameBase64(int n)
{
    return QString::fromLatin1(QByteArray("\xff\xd8\xffJPEG" + QByteArray::number(n)).toBase64());
}

// The clip folders the fake ffprobe saw: each private and gone again.
void expectFoldersGone(const FakeVideoTools &tools, int expected)
{
    // One line per probe, holding the folder, a space and its octal mode. `expected` is therefore
    // the number of clips that got as far as ffprobe. Mode 700 means only the owner may enter, and
    // the existence check needs the run to be over.
    const QStringList folders = tools.lines(QStringLiteral("folders.log"));
    EXPECT_EQ(folders.size(), expected);
    for (const QString &line : folders) {
        const QString folder = line.section(QLatin1Char(' '), 0, 0);
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(AiChatVideoKeyframeExtractor::tempFolderPrefix));
        EXPECT_EQ(line.section(QLatin1Char(' '), 1), QStringLiteral("700"));
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

} // namespace

// The last sample sits 0.05 s before the end, the others evenly between it and 0: for 4 over 10 s
// the step is 9.95 / 3. A clip shorter than that margin, such as 0.03 s, and a duration that is
// negative, infinite or not a number give 0.0 for each sample. A count of 0 still gives one
// sample.
TEST(VideoKeyframeTest, SampleTimesSpreadOverTheClipAndFallBackToTheStart)
{
    struct Case {
        int count;
        double duration;
        QList<double> times;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0, 10.0, {0.0}},
        {1, 10.0, {0.0}},
        {2, 1.0, {0.0, 0.95}},
        {4, 10.0, {0.0, 9.95 / 3, 2 * 9.95 / 3, 9.95}},
        {4, 0.03, {0.0, 0.0, 0.0, 0.0}},
        {4, nan, {0.0, 0.0, 0.0, 0.0}},
        {3, inf, {0.0, 0.0, 0.0}},
        {3, -2.0, {0.0, 0.0, 0.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " over " << c.duration);
        const QList<double> times = AiChatVideoKeyframeExtractor::computeSampleTimestamps(c.count, c.duration);
        // Must stop the case on a mismatch, since the loop indexes both lists by the same i.
        ASSERT_EQ(times.size(), c.times.size());
        for (qsizetype i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.times[i], 1e-9);
    }
    EXPECT_TRUE(AiChatVideoKeyframeExtractor::shouldExtract(false));
    EXPECT_EQ(AiChatVideoKeyframeExtractor::_safeTempName(QStringLiteral("a:b/c.mp4")), QStringLiteral("a_b_c.mp4"));
}

TEST(VideoKeyframeTest, OneVideoIsReadSampledAndWatchedWithTheExactArguments)
{
    FakeVideoTools tools;
    FakeClock clock;
    AiChatVideoKeyframeExtractor extractor(quickLimits(), tools.tools());
    const KeyframeRun run = runKeyframes(extractor, {keyframeAttachment(QStringLiteral("a:b/c.mp4"))});

    // Steps carry the attachment's own name; only the file on disk is renamed. Samples count from
    // 1, and the other phases show 0/0.
    EXPECT_EQ(run.steps, (QStringList{"reading a:b/c.mp4 0/0", "reading a:b/c.mp4 0/0", "sampling a:b/c.mp4 1/4",
                                      "sampling a:b/c.mp4 2/4", "sampling a:b/c.mp4 3/4", "sampling a:b/c.mp4 4/4",
                                      "watching a:b/c.mp4 0/0"}));
    const QList<QStringList> calls = tools.calls();
    ASSERT_EQ(calls.size(), 5);
    // The temp path differs from run to run, so it is taken from the probe call and then required
    // in each ffmpeg call: all five must work on the same file.
    const QString clip = calls[0].last();
    EXPECT_EQ(QFileInfo(clip).fileName(), QStringLiteral("a_b_c.mp4"));
    EXPECT_EQ(calls[0], (QStringList{"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                     "default=noprint_wrappers=1:nokey=1", clip}));
    // The fake probe's default of 10 s, written with three decimals: 9.95 / 3 = 3.31667 becomes
    // "3.317".
    const QStringList times{"0.000", "3.317", "6.633", "9.950"};
    for (int i = 0; i < 4; ++i) {
        // The filter only shrinks: a 1920x1080 clip becomes 1280x720, a 320 wide one keeps its
        // width, and -2 keeps the height even. No shell is involved, so the single quotes reach
        // ffmpeg, where they keep the comma from ending the filter.
        EXPECT_EQ(calls[i + 1], (QStringList{"ffmpeg", "-v", "error", "-ss", times[i], "-i", clip, "-frames:v", "1",
                                             "-vf", "scale='min(1280,iw)':-2", "-f", "image2pipe", "-vcodec", "mjpeg",
                                             "-"}));
    }
    ASSERT_EQ(run.result.frames.size(), 4);
    EXPECT_EQ(run.result.frameCounts.value(QStringLiteral("a:b/c.mp4")), 4);
    EXPECT_FALSE(run.result.frameToolsMissing);
    expectFoldersGone(tools, 1);
}

// Four frames a clip and two full clips make 8, after which three.mp4 is neither loaded nor
// announced. The unreadable clip comes first to show that it uses up none of that.
TEST(VideoKeyframeTest, TheMessageBudgetEndsAfterTwoFullVideos)
{
    FakeVideoTools tools;
    FakeClock clock;
    AiChatVideoKeyframeExtractor extractor(quickLimits(), tools.tools());
    const KeyframeRun run = runKeyframes(
        extractor, {keyframeAttachment(QStringLiteral("gone.mp4")), keyframeAttachment(QStringLiteral("shot.png"), "image/png"),
                    keyframeAttachment(QStringLiteral("one.mp4")), keyframeAttachment(QStringLiteral("two.webm"), "video/webm"),
                    keyframeAttachment(QStringLiteral("three.mp4"))});
    // The picture is no video; a clip the loader cannot read is only read.
    EXPECT_EQ(run.loads, (QStringList{"gone.mp4", "one.mp4", "two.webm"}));
    EXPECT_EQ(run.steps.first(), QStringLiteral("reading gone.mp4 0/0"));
    EXPECT_EQ(run.steps.filter(QStringLiteral("three.mp4")), QStringList());
    EXPECT_EQ(run.steps.filter(QStringLiteral("watching")),
              (QStringList{"watching one.mp4 0/0", "watching two.webm 0/0"}));
    ASSERT_EQ(run.result.frames.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // i + 1 holds across both clips because gone.mp4 never reaches ffmpeg and the fake's
        // counter does not restart at the second clip.
        EXPECT_EQ(run.result.frames[i].base64Data, fakeFrameBase64(i + 1));
        // Eight bytes are two groups of three and a rest of two, so the text must end in one "=":
        // the padding is kept.
        EXPECT_TRUE(run.result.frames[i].base64Data.endsWith(QLatin1Char('=')));
        EXPECT_EQ(run.result.frames[i].mimeType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(run.result.frames[i].fileName, i < 4 ? QStringLiteral("one.mp4") : QStringLiteral("two.webm"));
    }
    EXPECT_EQ(run.result.frameCounts.size(), 2);
    EXPECT_EQ(run.result.frameCounts.value(QStringLiteral("two.webm")), 4);
    expectFoldersGone(tools, 2);
}

// One missing tool is enough to give up, and this is found out before the loader is asked for any
// bytes. `tools` is shared by the cases, so the empty call log at the end covers them all.
TEST(VideoKeyframeTest, MissingToolsGiveReadingStepsAndOneLogLine)
{
    FakeVideoTools tools;
    struct Case {
        bool ffprobe;
        bool ffmpeg;
        const char *tool;
    };
    for (const Case c : {Case{true, false, "ffmpeg"}, Case{false, true, "ffprobe"}}) {
        SCOPED_TRACE(c.tool);
        FakeClock clock;
        AiChatVideoKeyframeExtractor extractor(quickLimits(), tools.tools(c.ffprobe, c.ffmpeg));
        // Made anew for each case, so the count of one line is that case's own.
        LogCapture capture;
        const KeyframeRun run = runKeyframes(extractor, {keyframeAttachment(QStringLiteral("clip.mp4"))});
        EXPECT_TRUE(run.result.frameToolsMissing);
        EXPECT_TRUE(run.result.frames.isEmpty());
        EXPECT_TRUE(run.result.frameCounts.isEmpty());
        EXPECT_EQ(run.steps, (QStringList{"reading clip.mp4 0/0", "reading clip.mp4 0/0"}));
        EXPECT_TRUE(run.loads.isEmpty());
        const QStringList lines = capture.lines().filter(QStringLiteral("AiChatVideoKeyframeHelper"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("AiChatVideoKeyframeHelper: ") + QLatin1String(c.tool) +
                                        QLatin1String(" not found")));
        EXPECT_TRUE(lines[0].contains(QStringLiteral("ffmpeg package")));
    }
    EXPECT_TRUE(tools.calls().isEmpty());

    // Nothing to sample: no step at all.
    FakeClock clock;
    AiChatVideoKeyframeExtractor extractor(quickLimits(), tools.tools(false, false));
    const KeyframeRun none = runKeyframes(extractor, {keyframeAttachment(QStringLiteral("a.png"), "image/png")});
    EXPECT_TRUE(none.steps.isEmpty());
    // Both tools are missing here too, but without a video the flag stays false.
    EXPECT_FALSE(none.result.frameToolsMissing);
}

TEST(VideoKeyframeTest, FailedSlowAndOversizedFramesAreSkipped)
{
    FakeVideoTools tools;
    // One line per sample: the first exits 1, the second is cut off at its limit, the third
    // exceeds 1000 bytes, and only the fourth is kept.
    tools.put(QStringLiteral("modes"), "fail\nhang\nbig\nok\n");
    // The frame's limit runs on the fake clock, moved on only once the hung
    // tool is known to hang: a slow machine neither cuts a good frame short
    // nor waits out a real limit.
    FakeClock clock;
    AiChatVideoKeyframeExtractor extractor(quickLimits(), tools.tools());
    const KeyframeRun run = runKeyframes(
        extractor, {keyframeAttachment(QStringLiteral("clip.mp4"))}, [&](const auto &extracting) {
            // Also stops when the extraction is done, so one that ends too early fails at the next
            // check at once and does not use up the 30 s.
            ASSERT_TRUE(pumpUntil(
                [&] { return extracting->done || QFile::exists(tools.path(QStringLiteral("hanging"))); }, 30000));
            ASSERT_FALSE(extracting->done);
            clock.advance(quickLimits().frameTimeoutMs);
        });
    ASSERT_EQ(run.result.frames.size(), 1);
    // The frame ends in 4, which proves that the one kept is the fourth and not a leftover of an
    // earlier call.
    EXPECT_EQ(run.result.frames[0].base64Data, fakeFrameBase64(4));
    EXPECT_EQ(run.result.frameCounts.value(QStringLiteral("clip.mp4")), 1);
    EXPECT_TRUE(run.steps.contains(QStringLiteral("watching clip.mp4 0/0")));
    // The file holds only the latest number, so "4" means a failed sample did not stop the later
    // ones from being tried.
    EXPECT_EQ(tools.lines(QStringLiteral("count")), QStringList{QStringLiteral("4")});
    expectFoldersGone(tools, 1);
}

// The two outcomes differ: a probe that ends without a usable duration still gives four frames,
// all cut at the start, while one that reaches its time limit ends the clip before ffmpeg is
// started.
TEST(VideoKeyframeTest, AProbeThatFailsSamplesTheStartAndOneThatHangsGivesNothing)
{
    struct Case {
        const char *duration;
        const char *exitCode;
    };
    // A failed probe and an unreadable duration both sample at 0.0.
    for (const Case c : {Case{"10\n", "3"}, Case{"N/A\n", "0"}}) {
        // In the first case the printed "10" is valid but exit code 3 overrules it; in the second
        // the exit code is fine and the text is no number.
        SCOPED_TRACE(c.duration);
        FakeVideoTools tools;
        tools.put(QStringLiteral("duration"), c.duration);
        tools.put(QStringLiteral("probe_exit"), c.exitCode);
        FakeClock clock;
        AiChatVideoKeyframeExtractor extractor(quickLimits(), tools.tools());
        const KeyframeRun run = runKeyframes(extractor, {keyframeAttachment(QStringLiteral("clip.mp4"))});
        EXPECT_EQ(run.result.frames.size(), 4);
        const QList<QStringList> calls = tools.calls();
        // In each ffmpeg call the time is at index 4, after "ffmpeg", "-v", "error" and "-ss".
        ASSERT_EQ(calls.size(), 5);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(calls[i].value(4), QStringLiteral("0.000"));
    }

    FakeVideoTools tools;
    // Empty is enough, as the script only tests that the file exists.
    tools.put(QStringLiteral("probe_hang"), "");
    FakeClock clock;
    AiChatVideoKeyframeExtractor extractor(quickLimits(), tools.tools());
    LogCapture capture;
    const KeyframeRun run = runKeyframes(
        extractor, {keyframeAttachment(QStringLiteral("clip.mp4"))}, [&](const auto &extracting) {
            ASSERT_TRUE(pumpUntil(
                [&] { return extracting->done || QFile::exists(tools.path(QStringLiteral("probe_hanging"))); },
                30000));
            ASSERT_FALSE(extracting->done);
            clock.advance(quickLimits().probeTimeoutMs);
        });
    EXPECT_TRUE(run.result.frames.isEmpty());
    // The tools were found, so a timeout must not be reported as missing tools.
    EXPECT_FALSE(run.result.frameToolsMissing);
    EXPECT_EQ(run.steps, (QStringList{"reading clip.mp4 0/0", "reading clip.mp4 0/0"}));
    EXPECT_EQ(capture.lines().filter(QStringLiteral("AiChatVideoKeyframeHelper._extractFromBytes: ")).size(), 1);
    EXPECT_EQ(tools.calls().size(), 1);
    // The clip's folder is removed on the timeout path as well.
    expectFoldersGone(tools, 1);
}

TEST(VideoKeyframeTest, TheRealToolsCutFramesOfAShortClip)
{
    const std::optional<QString> ffmpeg = FfmpegCliHelper::resolveFfmpeg();
    const std::optional<QString> ffprobe = FfmpegCliHelper::resolveFfprobe();
    if (!ffmpeg || !ffprobe)
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    // The last sample sits at 0.95 s: the clip needs a frame starting after
    // it, which 10 frames a second would not give (the last starts at 0.9 s).
    QProcess make;
    // At 30 frames a second the last frame starts at 29/30 = 0.967 s, just after the sample at
    // 0.95 s.
    make.start(*ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=320x240:rate=30", "-pix_fmt",
                         "yuv420p", clip});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // Default limits and tool lookup, and no fake clock in this test.
    AiChatVideoKeyframeExtractor extractor;
    auto loader = [bytes](const MessageAttachmentModel &) -> QCoro::Task<std::optional<QByteArray>> {
        std::optional<QByteArray> answer = bytes;
        co_return answer;
    };
    const AiChatVideoKeyframeResult result =
        runTask(extractor.extractForAttachments({keyframeAttachment(QStringLiteral("clip.mp4"))}, {}, loader), 60000);
    // All four are needed: a clip without a frame for the last sample would give three.
    ASSERT_EQ(result.frames.size(), 4);
    for (const AiChatVideoKeyframe &frame : result.frames)
        EXPECT_TRUE(QByteArray::fromBase64(frame.base64Data.toLatin1()).startsWith("\xff\xd8"));
}
