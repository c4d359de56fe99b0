// Observations are known by a number, not by where their token or their
// object lives: tokens that are dropped and objects that die free memory that
// later tokens and objects are given.
#include "Foundation/NotificationCenter.h"
#include "QuillTest.h"

#include <vector>

using namespace Foundation;

namespace {

class NotificationCenterTest : public QuillTesting::QuillTest {
protected:
    NotificationCenter center;
};

TEST_F(NotificationCenterTest, DroppedTokensLeaveLaterObservationsTheirOwn)
{
    // The allocator hands a freed token's memory to the next one: round after
    // round, an observation whose token was dropped is followed by one whose
    // token is kept, and then removed.
    constexpr int rounds = 50;
    int droppedRuns = 0;
    std::vector<int> keptRuns(rounds, 0);
    for (int round = 0; round < rounds; ++round) {
        center.addObserver("tick", nullptr, nullptr, [&](const Notification&) { ++droppedRuns; });
        auto kept = center.addObserver("tick", nullptr, nullptr, [&, round](const Notification&) { ++keptRuns[round]; });
        int before = droppedRuns;
        center.post("tick");
        EXPECT_EQ(droppedRuns - before, round + 1) << "round " << round << ": each observation whose token was dropped runs once";
        EXPECT_EQ(keptRuns[round], 1) << "round " << round << ": the new observation is registered";

        center.removeObserver(kept);
        before = droppedRuns;
        center.post("tick");
        EXPECT_EQ(droppedRuns - before, round + 1) << "round " << round << ": removing the new token removes only its own";
        EXPECT_EQ(keptRuns[round], 1) << "round " << round;
    }
    EXPECT_EQ(center.observationCount(), std::size_t(rounds));
}

TEST_F(NotificationCenterTest, AnObjectFilterMatchesOnlyItsObjectAndNothingAfterItDies)
{
    struct Item {
        int value { 0 };
    };
    int runs = 0;
    std::vector<NotificationCenter::ObserverToken> tokens;
    for (int round = 0; round < 50; ++round) {
        auto item = std::make_shared<Item>();
        auto other = std::make_shared<Item>();
        tokens.push_back(center.addObserver("end", item, nullptr, [&](const Notification&) { ++runs; }));
        center.postWithObject("end", other);
        center.post("end");
        EXPECT_EQ(runs, round) << "only posts of the observed object match";
        center.postWithObject("end", item);
        EXPECT_EQ(runs, round + 1);

        // The item dies; a new one is likely made where it was.
        item.reset();
        auto successor = std::make_shared<Item>();
        center.postWithObject("end", successor);
        EXPECT_EQ(runs, round + 1) << "round " << round << ": a later object is not the one observed";
    }
    // Observations of objects that died are let go as new ones come.
    center.addObserver("end", nullptr, nullptr, [](const Notification&) { });
    EXPECT_EQ(center.observationCount(), 1u);
    for (auto& token : tokens)
        center.removeObserver(token);
}

TEST_F(NotificationCenterTest, AnObjectSeenThroughItsBaseMatchesItsOwnPosts)
{
    struct Base {
        virtual ~Base() = default;
        int base { 0 };
    };
    struct Other {
        virtual ~Other() = default;
        int other { 0 };
    };
    struct Derived : Other, Base { };
    auto derived = std::make_shared<Derived>();
    std::shared_ptr<Base> asBase = derived;
    int runs = 0;
    auto token = center.addObserver("changed", asBase, nullptr, [&](const Notification&) { ++runs; });
    center.postWithObject("changed", derived);
    EXPECT_EQ(runs, 1);
    center.removeObserver(token);
}

} // namespace
