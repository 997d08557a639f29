/*
 * Counts tokens by mapping the o200k profile to the o200kBase encoding and every other profile to
 * cl100kBase, then asking that encoding's tokenizer.
 */
#include "app/ai/model/ai_token_counter.h"

#include "app/platform/tokenizer/bpe_tokenizer.h"

namespace orvane {

qint64 BpeTokenCounter::countTokens(QStringView text, AiTokenizerProfile profile)
{
    const auto encoding = profile == AiTokenizerProfile::o200k ? BpeTokenizer::Encoding::o200kBase
                                                               : BpeTokenizer::Encoding::cl100kBase;
    return BpeTokenizer::forEncoding(encoding).countTokens(text);
}

} // namespace orvane
