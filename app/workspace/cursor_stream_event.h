/*
 * Declares the conversion of an event kind to its wire name.
 */
#pragma once

#include "app/ai/model/cursor_stream_event.h"

#include <QString>

namespace orvane {

QString toWire(CursorStreamEventKind kind);

} // namespace orvane
