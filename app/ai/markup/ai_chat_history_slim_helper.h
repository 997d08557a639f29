#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Keeps stored replies lean: huge replies are sampled with their recap kept,
// file-diff payloads lose full file contents and long thinking is shortened.
// Pure; runs on background workers as well as on the UI loop.
class AiChatHistorySlimHelper {
public:
    static QString slimForHistory(const QString &text);
    // The first 24,576 and last 16,384 units of a text over 40,960.
    static QString sampleForMetaScan(const QString &text);
    static bool isOmittedPlaceholder(const std::optional<QString> &text);
    // The compact JSON payload of one file-diff block body, keys in their
    // stored order; public for the block writers and the tests.
    static QString compactFileDiffPayload(const QString &body, const QString &path);
};

// Entry for the background runner: the slimmed text.
QString slimForHistoryOnWorker(const QString &text);

} // namespace orvane
