/*
 * Looks the id up in the model catalogue and chooses by family, so an id the catalogue lacks falls
 * through to cl100k.
 */
#include "app/ai/model/ai_tokenizer_profile.h"

#include "app/ai/model/ai_model_catalog.h"

namespace orvane {

AiTokenizerProfile AiTokenizerProfileResolver::forModelId(const QString &modelId)
{
    const auto model = AiModelCatalog::findById(modelId);
    if (model && (model->family == AiModelFamily::gpt || model->family == AiModelFamily::gptOss))
        return AiTokenizerProfile::o200k;
    return AiTokenizerProfile::cl100k;
}

} // namespace orvane
