/*
 * Finds the ffmpeg and ffprobe executables through one shared lookup.
 */
#include "app/toolchain/ffmpeg_cli_helper.h"

#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QStandardPaths>

namespace orvane {

namespace {

// Qt reports a missing tool as an empty string, which becomes nullopt here. No result is kept, so
// each call searches again.
std::optional<QString> ffmpegCliFind(const QString &tool)
{
    const QString found = QStandardPaths::findExecutable(tool, OrvaneShellEnvironmentHelper::augmentedSearchPath());
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

} // namespace

std::optional<QString> FfmpegCliHelper::resolveFfmpeg()
{
    return ffmpegCliFind(QStringLiteral("ffmpeg"));
}

std::optional<QString> FfmpegCliHelper::resolveFfprobe()
{
    return ffmpegCliFind(QStringLiteral("ffprobe"));
}

} // namespace orvane
