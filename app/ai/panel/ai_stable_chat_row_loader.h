#pragma once

#include <QWidget>

namespace orvane {

// The busy mark of a transcript row whose content is still loading, in a
// fixed 14 px box so the row does not move when the content arrives.
class AiStableChatRowLoader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxSize = 14;
    static constexpr int kInset = 1;
    static constexpr double kMarkSize = 16;

    explicit AiStableChatRowLoader(QWidget *parent = nullptr);
};

} // namespace orvane
