#include "app/ai/panel/ai_stable_chat_row_loader.h"

#include "app/ui/orvane_shimmer.h"

namespace orvane {

AiStableChatRowLoader::AiStableChatRowLoader(QWidget *parent) : QWidget(parent)
{
    // The box, not the mark, gives the row its size: the row keeps its height
    // whatever the mark draws, and the box clips the larger mark.
    setFixedSize(kBoxSize, kBoxSize);
    auto *mark = new OrvaneBusyMark(kMarkSize, this);
    mark->move(kInset, kInset);
}

} // namespace orvane
