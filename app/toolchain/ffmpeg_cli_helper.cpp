#include "app/toolchain/ffmpeg_cli_helper.h"

#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QStandardPaths>

namespace orvane {

std::optional<QString> FfmpegCliHelper::resolveFfmpeg()
{
    const QString found =
        QStandardPaths::findExecutable(QStringLiteral("ffmpeg"), OrvaneShellEnvironmentHelper::augmentedSearchPath());
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

} // namespace orvane
