#pragma once

#include <QString>

namespace orvane {

// The estimates of an outgoing prompt that the balance checks are made of.
class AiContextEstimates {
public:
    virtual ~AiContextEstimates() = default;
    // The model tokens the chat would send with the prompt.
    virtual qint64 estimateOutgoingContextTokens(const QString &prompt) const = 0;
    // The model tokens of the reply assumed for that input.
    virtual qint64 _assumedOutputContextTokens(qint64 inputTokens) const = 0;
};

} // namespace orvane
