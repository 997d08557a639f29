/*
 * Shows a real AppInteractionBlocker window and checks that its child fills it, receives clicks
 * and gets the keyboard focus given to the layer. A second test covers a layer built without a
 * child.
 */
#include "app/shell/app_interaction_blocker.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;

TEST(AppInteractionBlockerTest, ShowsItsChildUnchangedAndLetsInputAndFocusThrough)
{
    auto *page = new QWidget;
    auto *button = new QPushButton(QStringLiteral("Retry"), page);
    auto *field = new QLineEdit(page);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(button);
    layout->addWidget(field);

    // The blocker becomes the page's parent and so deletes it, along with the button and field,
    // when it leaves scope.
    AppInteractionBlocker blocker(page);
    blocker.resize(400, 300);
    blocker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&blocker));

    EXPECT_EQ(blocker.child(), page);
    EXPECT_EQ(page->parentWidget(), &blocker);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->geometry(), blocker.rect());

    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    // Focus given to the layer reaches the page, and typing arrives there.
    blocker.activateWindow();
    field->setFocusPolicy(Qt::StrongFocus);
    page->setFocusProxy(field);
    // Focus follows the proxies from blocker to page to field, so the page's proxy has to be set
    // before this call.
    blocker.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("abc"));
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

TEST(AppInteractionBlockerTest, WithoutAChildIsAnEmptyLayer)
{
    AppInteractionBlocker blocker(nullptr);
    EXPECT_EQ(blocker.child(), nullptr);
    EXPECT_EQ(blocker.focusProxy(), nullptr);
}
