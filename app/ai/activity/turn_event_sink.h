#pragma once

#include "app/ai/activity/turn_event.h"

#include <QMap>
#include <QString>

namespace orvane {

class AiActiveTurnSession;

// A running turn as the stream handler sees it: the handler reads the turn
// and changes it only through the events it hands over, each applied before
// the next is made, so a later one sees what an earlier one did.
class TurnEventSink {
public:
    virtual ~TurnEventSink() = default;
    // The turn as it stands.
    virtual const AiActiveTurnSession &record() const = 0;
    // The before texts of the files the turn's edits touched, by path.
    virtual const QMap<QString, QString> &streamBaselines() const = 0;
    // Applies one event to the turn.
    virtual void apply(const TurnEvent &event) = 0;
};

} // namespace orvane
