/*
 * Walks a parsed display in one fixed order and feeds its values to a running SHA-256, whose first
 * sixteen hex digits are the result. The public call writes the top-level fields and the timeline,
 * and sends both the flat activity list and the lists nested in the timeline through one shared
 * routine. Values end in a few overloads that write raw bytes into the same hash, so the order of
 * calls is part of the digest. The hash is never reset, so each display needs a fresh object.
 */
#pragma once

// A digest of everything a display parse hands the views, so that a change
// made for speed can show on the benchmark's own reply that the parse still
// reads it the same: the printed digest must not move.

#include "app/ai/model/parsed_ai_chat_display.h"

#include <QCryptographicHash>

namespace markupbench {

class DisplayDigest {
public:
    QString of(const orvane::ParsedAiChatDisplay &display)
    {
        using namespace orvane;
        add(display.thinkingBlocks);
        add(display.openThinking);
        add(display.isThinkingOpen);
        for (const auto &step : display.statusSteps)
            add(step.label, step.isActive, step.isDone, step.isSkipped);
        add(display.streamingStatusLabel);
        add(display.summaryText);
        for (const auto &question : display.questions) {
            add(question.id, question.prompt, question.allowCustom, question.multiSelect);
            for (const auto &option : question.options)
                add(option.id, option.label, option.description, option.recommended);
        }
        addItems(display.activities);
        // The kind goes in ahead of the fields, so entries of different kinds with equal text
        // still differ. An entry that matches none of the four types adds its kind alone.
        for (const auto &item : display.timeline) {
            add(qint64(item->kind()));
            if (const auto *thinking = item->as<AiChatTimelineThinking>())
                add(thinking->text, thinking->durationMs, thinking->isOpen);
            else if (const auto *activities = item->as<AiChatTimelineActivities>())
                addItems(activities->items);
            else if (const auto *commentary = item->as<AiChatTimelineCommentary>())
                add(commentary->text, commentary->isLive);
            else if (const auto *diagram = item->as<AiChatTimelineMermaid>())
                add(diagram->source);
        }
        add(display.hasFileDiffActivity, display.uniqueFileDiffCount, display.hasArtifacts);
        // Only the presence of a brief or a report counts here, not its content.
        add(display.hasDesignBrief(), display.hasReport());
        add(display.mermaidDiagrams);
        add(display.isStreaming);
        return QString::fromLatin1(_hash.result().toHex().left(16));
    }

private:
    void addItems(const orvane::AiActivityItemList &items)
    {
        // The count marks where this list ends, since more values follow it in the same hash.
        add(qint64(items.size()));
        for (const auto &item : items) {
            add(qint64(item->kind()), item->sealId());
            // The four payload checks are independent: an item adds each payload it carries, in
            // this order.
            if (const auto &explore = item->explore()) {
                add(explore->label, explore->target, qint64(explore->kind), explore->lineStart, explore->lineEnd);
                add(explore->query, explore->detail, explore->taskStatus, explore->taskDescription);
                add(explore->taskDetail, explore->taskAgent, explore->durationMs);
            }
            if (const auto &diff = item->fileDiff()) {
                add(diff->pathHint, diff->additions, diff->deletions, diff->oldContent, diff->newContent);
                add(diff->isStreaming, diff->isNewFile, diff->remainingLineCount, diff->hunkCount, diff->diffString);
                for (const auto &line : diff->previewLines)
                    add(qint64(line.type), line.text, line.oldLine, line.newLine);
            }
            if (const auto &command = item->command()) {
                add(command->title, command->outputLines, command->id, command->commands);
                add(command->isRunning, command->succeeded, command->failed, command->durationMs);
            }
            if (const auto &status = item->status())
                add(status->label, status->isActive, status->isDone);
        }
    }

    // The comma fold runs left to right, so swapping arguments at a call changes the digest.
    template <typename... Values>
    void add(const Values &...values)
    {
        (addOne(values), ...);
    }
    void addOne(bool value) { addOne(qint64(value ? 1 : 0)); }
    // Eight bytes in the machine's own byte order, so digests compare only between machines that
    // share it.
    void addOne(qint64 value) { _hash.addData(QByteArrayView(reinterpret_cast<const char *>(&value), sizeof value)); }
    // The length goes first to keep neighbours apart: "ab", "c" writes 2, ab, 1, c, while "a",
    // "bc" writes 1, a, 2, bc. Null and empty strings both write just a zero.
    void addOne(const QString &value)
    {
        addOne(qint64(value.size()));
        _hash.addData(QByteArrayView(reinterpret_cast<const char *>(value.constData()), value.size() * 2));
    }
    void addOne(const QStringList &values)
    {
        addOne(qint64(values.size()));
        for (const QString &value : values)
            addOne(value);
    }
    // The flag keeps an absent value apart from a zero: absent writes 0, a held zero writes 1 and
    // then 0.
    template <typename T>
    void addOne(const std::optional<T> &value)
    {
        addOne(value.has_value());
        if (value)
            addOne(*value);
    }

    QCryptographicHash _hash{QCryptographicHash::Sha256};
};

} // namespace markupbench
