/*
 * Checks the row of actions under an assistant reply and the single button such a row is built
 * from. The row cases fill their inputs through one helper, build a row without a parent and read
 * its state right after a synthetic click or key press. Time is shared state: the fake clock is
 * made before the rows, and the copy case moves it by hand to end the feedback. The clipboard
 * belongs to the whole process, so that case first writes a known text to it. The last case
 * compares grabbed pictures of a lone button.
 */
#include "app/ai/panel/ai_assistant_message_actions.h"
#include "app/ai/panel/ai_message_action_button.h"
#include "app/ai/sessions/ai_chat_timestamp_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// createdMs counts milliseconds and is scaled to the microseconds PreciseDateTime takes: 60'000
// becomes 60'000'000. The toggle callback stays unset, so a row built from these inputs as they
// are has no context button.
AiAssistantMessageActions::Inputs messageActionsInputs(const QString &content, qint64 createdMs)
{
    AiAssistantMessageActions::Inputs inputs;
    inputs.messageId = QStringLiteral("r1");
    inputs.content = content;
    inputs.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch(createdMs * 1000);
    return inputs;
}

TEST(MessageActionsTest, CopyShowsCopiedFor1400MsOnlyWhenThereIsTextToCopy)
{
    FakeClock clock;
    struct Case {
        const char *what;
        QString content;
        bool copies;
    };
    for (const Case &c : {Case{"empty", QString(), false}, Case{"blank", QStringLiteral("   "), false},
                          Case{"text", QStringLiteral("The login screen is in place."), true}}) {
        SCOPED_TRACE(c.what);
        // The marker tells a click that wrote nothing from one that wrote the empty or blank
        // content over the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        AiAssistantMessageActions row(nullptr, messageActionsInputs(c.content, clock.nowMs()));
        QTest::mouseClick(row.copyButton(), Qt::LeftButton);
        EXPECT_EQ(row.isCopied(), c.copies);
        EXPECT_EQ(row.copyButton()->label(), c.copies ? QStringLiteral("Copied") : QStringLiteral("Copy response"));
        if (!c.copies) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            continue;
        }
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.content);
        // One millisecond short of feedbackMs the label still holds, and the last millisecond ends
        // it, so both sides of the limit are pinned.
        clock.advance(AiAssistantMessageActions::feedbackMs - 1);
        EXPECT_TRUE(row.isCopied());
        clock.advance(1);
        EXPECT_FALSE(row.isCopied());
        EXPECT_EQ(row.copyButton()->label(), QStringLiteral("Copy response"));
    }
}

TEST(MessageActionsTest, TheTimeShowsOnlyAfterTheEpochAndTheContextButtonNamesItsAction)
{
    FakeClock clock;
    // Zero is the epoch itself and counts as no known time, so the label is not made at all,
    // rather than made with an empty text.
    AiAssistantMessageActions epoch(nullptr, messageActionsInputs(QStringLiteral("Done."), 0));
    EXPECT_EQ(epoch.timeLabel(), nullptr);
    EXPECT_EQ(epoch.contextButton(), nullptr);
    EXPECT_EQ(epoch.deleteButton(), nullptr);

    const qint64 created = clock.nowMs() - 60'000;
    for (const bool excluded : {false, true}) {
        SCOPED_TRACE(excluded);
        // Declared before the row, whose callback holds a reference to it, so the counter outlives
        // the row.
        int toggles = 0;
        AiAssistantMessageActions::Inputs inputs = messageActionsInputs(QStringLiteral("Done."), created);
        inputs.excludedFromContext = excluded;
        inputs.onToggleContext = [&toggles] { ++toggles; };
        AiAssistantMessageActions row(nullptr, inputs);
        ASSERT_NE(row.timeLabel(), nullptr);
        EXPECT_EQ(row.timeLabel()->text(),
                  AiChatTimestampHelper::formatLocalDateTime(inputs.createdAt, PreciseDateTime::now()));
        EXPECT_EQ(row.timeLabel()->textFormat(), Qt::PlainText);
        ASSERT_NE(row.contextButton(), nullptr);
        EXPECT_EQ(row.contextButton()->label(),
                  excluded ? QStringLiteral("Include in AI context") : QStringLiteral("Exclude from AI context"));
        QTest::keyClick(row.contextButton(), Qt::Key_Space);
        EXPECT_EQ(toggles, 1);
    }
}

} // namespace

namespace {

QImage actionButtonPicture(AiMessageActionButton &button)
{
    return button.grab().toImage();
}

} // namespace

// The button keeps its picture between paints; each change of its hover or
// look paints it anew, and going back paints it as it was.
TEST(MessageActionsTest, AnActionButtonRepaintsEachChangeOfHoverAndLook)
{
    AiMessageActionButton button(QStringLiteral("Copy"), QStringLiteral("content_copy"), [] {});
    button.show();
    const QImage idle = actionButtonPicture(button);
    // Two grabs without a change must be equal first; otherwise the inequalities below would prove
    // nothing.
    EXPECT_EQ(actionButtonPicture(button), idle);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
    // The events go straight to the button, so the result does not depend on where the real
    // pointer stands.
    QApplication::sendEvent(&button, &enter);
    ASSERT_TRUE(button.isHovered());
    EXPECT_NE(actionButtonPicture(button), idle);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(actionButtonPicture(button), idle);

    button.setLook(QStringLiteral("Copied"), QStringLiteral("content_copy"), QColor(Qt::red));
    EXPECT_NE(actionButtonPicture(button), idle);
    // The icon was the same throughout; the old text together with no colour of its own brings
    // back the idle picture.
    button.setLook(QStringLiteral("Copy"), QStringLiteral("content_copy"), std::nullopt);
    EXPECT_EQ(actionButtonPicture(button), idle);
}
