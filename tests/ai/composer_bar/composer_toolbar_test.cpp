#include "app/ai/composer_bar/ai_composer_toolbar_widget.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

class ComposerToolbarTest : public AssistantFixture {
public:
    ComposerToolbarTest()
    {
        window.resize(700, 520);
        auto *layout = new QVBoxLayout(&window);
        layout->addStretch(1);
        toolbar = new AiComposerToolbarWidget(controller, &window);
        layout->addWidget(toolbar);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }

    QWidget *menuPart(const QString &name) const
    {
        return toolbar->modeMenu() ? toolbar->modeMenu()->findChild<QWidget *>(name) : nullptr;
    }
    QString caption() const
    {
        auto *label = qobject_cast<QLabel *>(menuPart(QStringLiteral("mode-menu-caption")));
        return label ? label->text() : QString();
    }
    void tap(QWidget *target)
    {
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        pumpFrames(2);
    }
    void openMenu()
    {
        tap(toolbar->modePill());
        QTRY_VERIFY(toolbar->modeMenu() && toolbar->modeMenu()->isVisible());
    }

    ControllerAiAssistant &controller = makeController();
    QWidget window;
    AiComposerToolbarWidget *toolbar = nullptr;
};

} // namespace

TEST_F(ComposerToolbarTest, InAutoTheManualModesAreDimmedAndInert)
{
    controller.setAgentMode(AiAgentMode::auto_);
    pumpFrames();
    EXPECT_EQ(toolbar->modePillLabel(), QStringLiteral("Auto"));
    openMenu();
    EXPECT_TRUE(menuPart(QStringLiteral("mode-menu-auto"))->property("on").toBool());
    EXPECT_EQ(caption(), QStringLiteral("Turn off Auto to choose a mode manually."));
    for (const QString row : {"agent", "plan", "ask", "debug", "multitask"}) {
        QWidget *w = menuPart(QStringLiteral("mode-row-") + row);
        ASSERT_NE(w, nullptr) << row.toStdString();
        EXPECT_FALSE(w->isEnabled()) << row.toStdString();
        EXPECT_EQ(w->findChild<QWidget *>(QStringLiteral("mode-row-check")), nullptr) << row.toStdString();
    }
    EXPECT_EQ(menuPart(QStringLiteral("mode-row-auto")), nullptr);
    tap(menuPart(QStringLiteral("mode-row-plan")));
    EXPECT_EQ(controller.agentMode(), AiAgentMode::auto_);
    EXPECT_NE(toolbar->modeMenu(), nullptr);

    // Auto off selects Agent; the menu stays open, now with manual modes.
    tap(menuPart(QStringLiteral("mode-menu-auto")));
    EXPECT_EQ(controller.agentMode(), AiAgentMode::agent);
    ASSERT_NE(toolbar->modeMenu(), nullptr);
    EXPECT_EQ(caption(), QStringLiteral("Manual modes"));
    EXPECT_TRUE(menuPart(QStringLiteral("mode-row-plan"))->isEnabled());
    EXPECT_NE(menuPart(QStringLiteral("mode-row-agent"))->findChild<QWidget *>(QStringLiteral("mode-row-check")), nullptr);
    EXPECT_EQ(toolbar->modePillLabel(), QStringLiteral("Agent"));
}

TEST_F(ComposerToolbarTest, OnlyEscapeOrAPickClosesTheMenu)
{
    controller.setAgentMode(AiAgentMode::agent);
    openMenu();
    // A click on the dimmed rest of the window.
    const QPoint corner(5, 5);
    QWidget *barrier = window.childAt(corner);
    ASSERT_NE(barrier, nullptr);
    QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, barrier->mapFrom(&window, corner));
    pumpFrames(2);
    QTest::qWait(300);
    EXPECT_NE(toolbar->modeMenu(), nullptr);

    QTest::keyClick(toolbar->modeMenu(), Qt::Key_Escape);
    QTRY_COMPARE(toolbar->modeMenu(), nullptr);
    EXPECT_EQ(controller.agentMode(), AiAgentMode::agent);

    openMenu();
    tap(menuPart(QStringLiteral("mode-row-debug")));
    EXPECT_EQ(controller.agentMode(), AiAgentMode::debug);
    QTRY_COMPARE(toolbar->modeMenu(), nullptr);
}

TEST_F(ComposerToolbarTest, SkillsAreRescannedForANewRootAndEveryDiskRevision)
{
    EXPECT_EQ(toolbar->skillRescans(), 0);
    world.ide.root = QString();
    world.ide.notifySessionChanged();
    world.ide.root.reset();
    world.ide.notifySessionChanged();
    EXPECT_EQ(toolbar->skillRescans(), 0);
    world.ide.root = QStringLiteral("/work/shop");
    world.ide.notifySessionChanged();
    EXPECT_EQ(toolbar->skillRescans(), 1);
    world.ide.notifySessionChanged();
    EXPECT_EQ(toolbar->skillRescans(), 1);
    world.ide.revision += 1;
    world.ide.notifySessionChanged();
    world.ide.revision += 1;
    world.ide.notifySessionChanged();
    EXPECT_EQ(toolbar->skillRescans(), 3);
}
