/*
 * Counts nested frame-event scopes, so that leaving an inner dispatch does not end the outer one
 * still running.
 */
#include "app/core/frame_phase.h"

namespace orvane {
namespace {
int g_frameDepth = 0;
}

bool FramePhase::isInsideFrame() { return g_frameDepth > 0; }

bool FramePhase::isFrameEvent(QEvent::Type type)
{
    return type == QEvent::Paint || type == QEvent::LayoutRequest || type == QEvent::UpdateRequest;
}

FramePhase::Scope::Scope() { ++g_frameDepth; }

FramePhase::Scope::~Scope() { --g_frameDepth; }

} // namespace orvane
