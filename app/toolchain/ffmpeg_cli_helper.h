#pragma once

#include <QString>

#include <optional>

namespace orvane {

class FfmpegCliHelper {
public:
    // The ffmpeg executable on the augmented search path, or none.
    static std::optional<QString> resolveFfmpeg();
    // The ffprobe executable, found the same way.
    static std::optional<QString> resolveFfprobe();
};

} // namespace orvane
