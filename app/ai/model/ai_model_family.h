#pragma once

#include <QString>

namespace orvane {

// Provider family of a model. The order is the family's index; families
// without a catalogue entry keep their label and rank for search and picker.
enum class AiModelFamily {
    cursor,
    geminiText,
    geminiImage,
    geminiLive,
    imagen,
    claude,
    deepSeek,
    llama,
    qwen,
    kimi,
    gptOss,
    gpt,
    grok,
    mistral,
    openModels,
};

struct AiModelFamilyX {
    // What the picker shows and what a search by family matches.
    static QString displayLabel(AiModelFamily family);
    // Order of the families in the picker, lower first.
    static int pickerRank(AiModelFamily family);
};

} // namespace orvane
