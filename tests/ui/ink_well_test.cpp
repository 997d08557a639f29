#include "app/ui/orvane_ink_well.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/ui/ui_test_helpers.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

// Qt guards connections with a small pool of locks picked by object address
// and tells the sender of a destroyed receiver while holding the receiver's
// lock. The area hung only when it asked about its connections then, and
// only when the receiver's lock was also its own: this makes such a receiver.
std::unique_ptr<QObject> receiverSharingTheLockOf(const QObject *sender)
{
    constexpr quintptr lockPoolSize = 131;
    std::vector<std::unique_ptr<QObject>> others; // keeps addresses from being reused
    for (;;) {
        auto candidate = std::make_unique<QObject>();
        if (quintptr(candidate.get()) % lockPoolSize == quintptr(sender) % lockPoolSize)
            return candidate;
        others.push_back(std::move(candidate));
    }
}

struct TapArea {
    const char *name;
    std::function<QWidget *(QWidget *parent)> make;
    std::function<void(QWidget *area, QObject *receiver, std::function<void()> onTap)> connectTap;
};

} // namespace

// A tap that closes whatever listened to it (a dialog's button that closes
// the dialog) destroys a receiver of the tap signal while the tap runs.
TEST(InkWellTest, ReceiverOfTheTapDestroyedDuringTheTapLeavesTheAreaResponsive)
{
    const TapArea areas[] = {
        {"ink well",
         [](QWidget *parent) { return new OrvaneInkWell(new QLabel(QStringLiteral("Close")), parent); },
         [](QWidget *area, QObject *receiver, std::function<void()> onTap) {
             QObject::connect(static_cast<OrvaneInkWell *>(area), &OrvaneInkWell::tapped, receiver, onTap);
         }},
        {"clickable",
         [](QWidget *parent) { return new OrvaneClickable(new QLabel(QStringLiteral("Close")), std::nullopt, parent); },
         [](QWidget *area, QObject *receiver, std::function<void()> onTap) {
             QObject::connect(static_cast<OrvaneClickable *>(area), &OrvaneClickable::tapped, receiver, onTap);
         }},
    };
    for (const TapArea &c : areas) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *area = c.make(&window);
        layout->addWidget(area);
        window.resize(160, 60);
        showAndActivate(&window);

        QObject *receiver = receiverSharingTheLockOf(area).release();
        int taps = 0;
        c.connectTap(area, receiver, [&taps, receiver] {
            ++taps;
            delete receiver;
        });
        EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(taps, 1);
        // With nothing listening any more the area shows it has no action.
        processEvents();
        EXPECT_EQ(area->cursor().shape(), Qt::ForbiddenCursor);
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(taps, 1);
    }
}
