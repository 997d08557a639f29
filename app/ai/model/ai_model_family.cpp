#include "app/ai/model/ai_model_family.h"

namespace orvane {

QString AiModelFamilyX::displayLabel(AiModelFamily family)
{
    switch (family) {
    case AiModelFamily::cursor: return QStringLiteral("Orvane");
    case AiModelFamily::geminiText: return QStringLiteral("Gemini Text");
    case AiModelFamily::geminiImage: return QStringLiteral("Gemini Image");
    case AiModelFamily::geminiLive: return QStringLiteral("Gemini Live");
    case AiModelFamily::imagen: return QStringLiteral("Imagen");
    case AiModelFamily::claude: return QStringLiteral("Claude");
    case AiModelFamily::deepSeek: return QStringLiteral("DeepSeek");
    case AiModelFamily::llama: return QStringLiteral("Llama");
    case AiModelFamily::qwen: return QStringLiteral("Qwen");
    case AiModelFamily::kimi: return QStringLiteral("Kimi");
    case AiModelFamily::gptOss: return QStringLiteral("GPT-OSS");
    case AiModelFamily::gpt: return QStringLiteral("GPT");
    case AiModelFamily::grok: return QStringLiteral("Grok");
    case AiModelFamily::mistral: return QStringLiteral("Mistral");
    case AiModelFamily::openModels: return QStringLiteral("Open Models");
    }
    return QString();
}

int AiModelFamilyX::pickerRank(AiModelFamily family)
{
    switch (family) {
    case AiModelFamily::cursor: return -1;
    case AiModelFamily::geminiText: return 0;
    case AiModelFamily::geminiImage: return 10;
    case AiModelFamily::geminiLive: return 11;
    case AiModelFamily::imagen: return 12;
    case AiModelFamily::claude: return 1;
    case AiModelFamily::deepSeek: return 2;
    case AiModelFamily::llama: return 3;
    case AiModelFamily::qwen: return 4;
    case AiModelFamily::kimi: return 2;
    case AiModelFamily::gptOss: return 5;
    case AiModelFamily::gpt: return 6;
    case AiModelFamily::grok: return 7;
    case AiModelFamily::mistral: return 8;
    case AiModelFamily::openModels: return 9;
    }
    return 0;
}

} // namespace orvane
