#include "app/ai/model/ai_model_catalog.h"

#include "app/ai/model/cursor_model_definition.h"
#include "app/ai/model/cursor_model_thinking_helper.h"

namespace orvane {

bool AiModelCatalog::supportsThinkingToggleFor(bool autoModel, bool maxMode, const QString &modelId)
{
    if (maxMode)
        return false;
    const auto model = modelForSelection(autoModel, modelId);
    if (!model)
        return false;
    return model->supportsThinkingToggle || CursorModelThinkingHelper::supportsThinkingToggle(*model);
}

bool AiModelCatalog::supportsEffortFor(bool autoModel, bool maxMode, const QString &modelId)
{
    if (maxMode)
        return false;
    const auto model = modelForSelection(autoModel, modelId);
    return model && CursorModelThinkingHelper::supportsEffort(*model);
}

bool AiModelCatalog::supportsFastFor(bool autoModel, bool maxMode, const QString &modelId)
{
    return !maxMode && modelSupportsCursorFast(modelForSelection(autoModel, modelId));
}

bool AiModelCatalog::modelSupportsCursorFast(const std::optional<AiModelOption> &model)
{
    if (!model)
        return false;
    const auto definition = CursorModelCatalogHelper::definitionFor(model->firebaseModelId);
    return definition && definition->supportsFast();
}

} // namespace orvane
