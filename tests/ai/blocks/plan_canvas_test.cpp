/*
 * Drives the plan card through real mouse clicks and checks both what it shows and what the
 * assistant has stored. The fixture writes a plan body and the id of its owning reply straight
 * into the delivery maps, then notifies the core so that cards can react. Widgets are found by
 * object name, and the stored body is read back to confirm an edit. State changes and clicks are
 * each followed by a turn of the event loop, which has to happen before the card is inspected.
 */
#include "app/ai/blocks/ai_plan_canvas_widget.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_field.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kCanvasChat = QStringLiteral("A");
const QString kCanvasPlan = QStringLiteral("Ship the login.\n- [ ] First\n1. [x] Second");

// Chat A on screen; reply "m1" owns its plan.
class PlanCanvasTest : public AssistantFixture {
public:
    PlanCanvasTest()
    {
        world.openProjectId = kProjectId;
        assistant().chat()._projectId = kProjectId;
        assistant().chat()._chats = {projectChat(kCanvasChat)};
        selectChat(assistant(), kCanvasChat);
        setPlan(kCanvasPlan, QStringLiteral("m1"));
    }

    // Body and owner are both stored before the single notification, so no listener sees a new
    // body paired with the old owner.
    void setPlan(const QString &body, const QString &owner)
    {
        assistant().delivery()._planBodiesByChatId.insert(kCanvasChat, body);
        assistant().delivery()._planMessageIdsByChatId.insert(kCanvasChat, owner);
        assistant().core()._notifyUi();
        QCoreApplication::processEvents();
    }

    // Only marks the session's turn as active or idle; no turn is run, so the busy state lasts
    // until the test clears it.
    void setBusy(bool busy)
    {
        assistant().core().ensureTurnSession(kCanvasChat)->setActiveTurn(busy);
        assistant().core()._notifyUi();
        QCoreApplication::processEvents();
    }

    QString storedPlan() { return assistant().delivery()._planBodiesByChatId.value(kCanvasChat); }

    // A card in a shown column, as the message body holds it.
    AiPlanCanvasWidget *makeCard(const QString &messageId = QStringLiteral("m1"))
    {
        if (!host.layout())
            new QVBoxLayout(&host);
        auto *card = new AiPlanCanvasWidget(assistant(), messageId, &host);
        host.layout()->addWidget(card);
        host.resize(480, 600);
        host.show();
        QCoreApplication::processEvents();
        return card;
    }

    // Parent of the cards from makeCard(). Being a member of the derived class, it is destroyed
    // with them before the fixture base is torn down.
    QWidget host;

    static QWidget *row(QWidget *card, int line)
    {
        // Hidden matches are skipped, since a hidden widget can share the name. isHidden() reads
        // the widget's own flag, so a hidden ancestor does not exclude a row.
        for (QWidget *found : card->findChildren<QWidget *>(QStringLiteral("plan-item-") + QString::number(line))) {
            if (!found->isHidden())
                return found;
        }
        return nullptr;
    }

    static int rowCount(QWidget *card)
    {
        int count = 0;
        for (QWidget *found : card->findChildren<QWidget *>()) {
            if (found->objectName().startsWith(QLatin1String("plan-item-")) && !found->isHidden())
                ++count;
        }
        return count;
    }

    static OrvaneButton *button(QWidget *card, const char *name)
    {
        for (OrvaneButton *found : card->findChildren<OrvaneButton *>(QString::fromLatin1(name))) {
            if (!found->isHidden())
                return found;
        }
        return nullptr;
    }

    static void click(QWidget *target)
    {
        // A failed assertion returns from this helper only; the calling test carries on.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        // The controller's notification, then the replaced views' deletion.
        QCoreApplication::processEvents();
        // processEvents() does not carry out deleteLater() requests here, so they are sent
        // explicitly; otherwise replaced views would still turn up in findChildren().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(PlanCanvasTest, TheChecklistShowsEachItemAndATapTicksIt)
{
    auto card = makeCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(rowCount(card), 2);
    ASSERT_TRUE(row(card, 1) && row(card, 2));
    EXPECT_FALSE(row(card, 1)->property("checked").toBool());
    EXPECT_TRUE(row(card, 2)->property("checked").toBool());
    EXPECT_TRUE(row(card, 2)->findChild<QLabel *>(QStringLiteral("label"))->font().strikeOut());
    EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("plan-prose")), nullptr);
    renderIfAsked(&host, QStringLiteral("plan_canvas"));

    click(row(card, 1));
    EXPECT_EQ(storedPlan(), QStringLiteral("Ship the login.\n- [x] First\n1. [x] Second"));
    // The row is looked up again because the click may have replaced the widget.
    EXPECT_TRUE(row(card, 1)->property("checked").toBool());
}

TEST_F(PlanCanvasTest, WhileTheTurnRunsOnlyAnOpenEditorStillWorks)
{
    auto card = makeCard();
    EXPECT_EQ(card->findChild<OrvaneTextField *>(QStringLiteral("plan-editor")), nullptr)
        << "the editor is made when first asked for";
    click(button(card, "edit"));
    ASSERT_TRUE(card->isEditing());
    auto *field = card->findChild<OrvaneTextField *>(QStringLiteral("plan-editor"));
    EXPECT_EQ(field->editor()->toPlainText(), kCanvasPlan);

    // The turn starts while the editor is already open, so the save below is still accepted.
    setBusy(true);
    // Whitespace only leaves the plan as it was.
    field->editor()->setPlainText(QStringLiteral("   \n "));
    click(button(card, "save"));
    EXPECT_FALSE(card->isEditing());
    EXPECT_EQ(storedPlan(), kCanvasPlan);

    EXPECT_FALSE(button(card, "edit")->isEnabled());
    EXPECT_FALSE(button(card, "build")->isEnabled());
    EXPECT_FALSE(button(card, "build-parallel")->isEnabled());
    // A tap on a row during the turn must leave the stored text untouched.
    click(row(card, 1));
    EXPECT_EQ(storedPlan(), kCanvasPlan);

    setBusy(false);
    click(button(card, "edit"));
    // Reuses the pointer from the first opening, which relies on the field outliving the closed
    // editor.
    field->editor()->setPlainText(QStringLiteral("- [ ] Only this"));
    click(button(card, "save"));
    EXPECT_EQ(storedPlan(), QStringLiteral("- [ ] Only this"));
    EXPECT_EQ(rowCount(card), 1);
    EXPECT_EQ(card->findChild<QWidget *>(QStringLiteral("plan-prose")), nullptr) << "no prose, only the rows";
}

TEST_F(PlanCanvasTest, AReplyThatDoesNotOwnThePlanShowsNothingAndCannotBuildIt)
{
    AiPlanCanvasWidget *other = makeCard(QStringLiteral("m2"));
    EXPECT_FALSE(other->isVisible());

    OrvaneScaffoldMessenger messenger(new QWidget());
    auto *card = new AiPlanCanvasWidget(assistant(), QStringLiteral("m1"), &messenger);
    messenger.resize(600, 500);
    messenger.show();
    ASSERT_TRUE(card->isVisible());
    // Another reply took the plan meanwhile.
    assistant().delivery()._planMessageIdsByChatId.insert(kCanvasChat, QStringLiteral("m9"));
    // The owner changed without a notification, so the card is still on screen; the refusal has to
    // come from a check made when the build is asked for.
    runTask(card->_build(false));
    ASSERT_TRUE(messenger.current());
    EXPECT_EQ(messenger.current()->content, QStringLiteral("No reviewable plan on this message."));
}
