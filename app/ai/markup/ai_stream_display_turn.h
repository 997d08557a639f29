#pragma once

#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/model/parsed_ai_chat_display.h"

#include <QMap>
#include <QString>

#include <optional>

namespace orvane {

class AiActiveTurnSession;

// A streaming turn as the full parse of its reply sees it: the record it
// reads, the marks of the parses' sequence, the live display a parse
// replaces and the baselines a parse measures the reply's edits against.
class AiStreamDisplayTurn {
public:
    virtual ~AiStreamDisplayTurn() = default;
    // The turn's record: its text, its streaming state and its diff cache.
    virtual const AiActiveTurnSession &streamRecord() const = 0;
    // Puts `cache` in the diff cache's place and hands back the one it
    // replaced.
    virtual AiFileDiffCache replaceStreamFileDiffCache(AiFileDiffCache cache) = 0;
    // The display shown while the reply streams, none before the first.
    virtual const std::optional<ParsedAiChatDisplay> &streamDisplay() const = 0;
    // Puts `display` in the live display's place and hands back the one it
    // replaced.
    virtual std::optional<ParsedAiChatDisplay> replaceStreamDisplay(std::optional<ParsedAiChatDisplay> display) = 0;
    // The display map of the baselines when one is built, else the baselines.
    virtual const QMap<QString, QString> &streamBaselinesForParse() const = 0;

    // ---- The sequence of full parses ----------------------------------------------
    // At most one full parse runs at a time; each one started takes a new
    // generation, and a result whose generation is no longer the turn's is
    // dropped.
    virtual bool streamDisplayParseInFlight() const = 0;
    virtual qint64 streamDisplayParseGeneration() const = 0;
    // A parse starts: it is in flight under the generation returned.
    virtual qint64 beginStreamDisplayParse() = 0;
    // What any parse still running brings is dropped.
    virtual void supersedeStreamDisplayParse() = 0;
    // A refresh was asked for while a parse ran; it runs once the parse ends.
    virtual void queueStreamDisplayRefresh() = 0;
    virtual bool streamDisplayRefreshQueued() const = 0;
    // The parse ended, accepted, dropped or failed: none is in flight. True
    // when a refresh was queued meanwhile, which is then queued no more.
    virtual bool endStreamDisplayParse() = 0;

    // ---- What the live display was made from ----------------------------------------
    // When a full parse's result was last taken (ms since the epoch; the
    // epoch before the first, so that it comes at once).
    virtual qint64 lastStreamDisplayFullParseAt() const = 0;
    virtual void noteStreamDisplayFullParse(qint64 nowMs) = 0;
    // The reply text the display was last derived from, by a full parse or
    // a live tip; none before the first and after a clear.
    virtual const std::optional<QString> &lastStreamDisplayParsedText() const = 0;
    // Follows the reply's growth in place instead of sharing its buffer: a
    // shared buffer would make the next tick copy the whole reply.
    virtual void noteStreamDisplayParsed(const QString &text) = 0;
    // The fingerprint of the display last handed to the view.
    virtual const std::optional<QString> &lastStreamDisplayFingerprint() const = 0;
    // Keeps `fingerprint` as the last one handed on; false, changing
    // nothing, when it equals that one and so nothing new is to be shown.
    virtual bool noteStreamDisplayFingerprint(const QString &fingerprint) = 0;
};

} // namespace orvane
