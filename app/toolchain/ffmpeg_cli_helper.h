#pragma once

#include <QString>

#include <optional>

namespace orvane {

class FfmpegCliHelper {
public:
    // The ffmpeg executable on the augmented search path, or none.
    static std::optional<QString> resolveFfmpeg();
};

} // namespace orvane
