#pragma once

#include "app/ai/model/ai_tokenizer_profile.h"

#include <QStringView>

namespace orvane {

// Counts the tokens of a text with an encoding; behind an interface so that
// the estimator's cache can be tested with a counter that counts its calls.
class AiTokenCounter {
public:
    virtual ~AiTokenCounter() = default;
    virtual qint64 countTokens(QStringView text, AiTokenizerProfile profile) = 0;
};

// The real byte-pair encoders of the platform, loaded per encoding on first use.
class BpeTokenCounter : public AiTokenCounter {
public:
    qint64 countTokens(QStringView text, AiTokenizerProfile profile) override;
};

} // namespace orvane
