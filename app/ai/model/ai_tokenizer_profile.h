#pragma once

#include <QString>

namespace orvane {

// The byte-pair encoding a model's tokens are counted with.
enum class AiTokenizerProfile { cl100k, o200k };

class AiTokenizerProfileResolver {
public:
    // o200k for models of the GPT families, cl100k for every other model,
    // an unknown id and no id (empty).
    static AiTokenizerProfile forModelId(const QString &modelId);
};

} // namespace orvane
