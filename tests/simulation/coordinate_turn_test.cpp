// One parameter's turn of the expansion fits' coordinate searches and their
// runaway rule, and the floors of the valleys of a grid, on SSDs whose
// minima are known: each row worked out by hand.
#include "simulation/coordinate_turn.h"

#include <gtest/gtest.h>

namespace {

TEST(CoordinateTurn, TrialsStepsAndCoupling)
{
    struct Row {
        char const* what;
        double value, step, centre;   // SSD (x - centre)^2 + 10 (other - 2)^2
        bool couple;                  // a trial lowers other to the value when above it
        double value_after, step_after, other_after;
        bool rose;
    };
    Row const rows[] = {
        // R = 25; up to 1: 16 < 25, kept; the step grows to 4.
        {"up kept", 0.0, 1.0, 5.0, false, 1.0, 4.0, 2.0, true},
        // R = 25; up to 1: 36; down to -1: 16, kept.
        {"down kept", 0.0, 1.0, -5.0, false, -1.0, 4.0, 2.0, false},
        // R = 0; 1 both ways: neither kept, the step halves.
        {"neither kept", 0.0, 1.0, 0.0, false, 0.0, 0.5, 2.0, false},
        // Value 2, other 2, R = 0; up to 3: 1; down to 1 lowers other to 1:
        // 1 + 10 = 11, not kept: both return to 2.
        {"coupled trial undone", 2.0, 1.0, 2.0, true, 2.0, 0.5, 2.0, false},
        // Value 2, other 2, centre 0, R = 4; down to 1 lowers other to 1:
        // 1 + 10 = 11, not kept.
        {"coupled trial costs more than it gains", 2.0, 1.0, 0.0, true, 2.0, 0.5, 2.0, false},
        // A step below the precision 0.001 freezes at 0; nothing moves.
        {"frozen", 0.0, 0.0005, 5.0, false, 0.0, 0.0, 2.0, false},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.what);
        double value = r.value, step = r.step, other = 2.0;
        auto ssd = [&] { return (value - r.centre) * (value - r.centre) + 10.0 * (other - 2.0) * (other - 2.0); };
        double R = ssd();
        bool const rose = simulation::coordinate_turn(value, step, 0.001, R, 4.0, 0.5, other, ssd, [&] {
            if (r.couple && other > value) other = value;
        });
        EXPECT_EQ(value, r.value_after);
        EXPECT_EQ(step, r.step_after);
        EXPECT_EQ(other, r.other_after);
        EXPECT_EQ(rose, r.rose);
        EXPECT_EQ(R, ssd());   // the reference is the SSD where the turn ended
    }
}

TEST(CoordinateTurn, RunawayRule)
{
    struct Row {
        bool rose;
        double value, step;
        bool runaway;
    };
    Row const rows[] = {
        {true, 3418.0, 10240.0, true},     // rising from 5 by 10, 40, ... 2560: the step three times the value
        {false, 3418.0, 10240.0, false},   // did not rise
        {true, 96589.0, 10240.0, false},   // travelled down from 99999, then rose: the step a tenth of the value
        {true, 100.0, 9000.0, false},      // the step not past 10000
        {true, 6000.0, 12002.0, false},    // 12002 = 2 (1 + 6000), not above
        {true, 6000.0, 12003.0, true},
    };
    for (Row const& r : rows) EXPECT_EQ(simulation::ran_away(r.rose, r.value, r.step, 10000.0), r.runaway) << r.value;
}

// The floors of the valleys along the second axis of a grid of two ages by
// five values of M, SSDs set by hand: the lowest points at each M are 5, 3,
// 4, 2, 6 (the other age 1 higher), so the floors lie at M 3 (2) and M 1
// (3), lowest first; a profile falling to its end has its floor there.
TEST(CoordinateTurn, ValleyFloorsAlongAnAxis)
{
    std::vector<double> const Ms = {0.0, 1.0, 2.0, 3.0, 4.0};
    auto floors_of = [&](std::array<double, 5> const& profile) {
        simulation::ScoredPoints<2> const scored = simulation::grid_ssds<2>(
            {std::vector<double>{10.0, 20.0}, Ms}, [&](std::array<double, 2> const& x) {
                return profile[static_cast<std::size_t>(x[1])] + (x[0] == 20.0 ? 1.0 : 0.0);
            });
        std::vector<double> at;
        for (auto const& p : simulation::valley_floors(scored, Ms, 1)) {
            EXPECT_EQ(p[0], 10.0);
            at.push_back(p[1]);
        }
        return at;
    };
    EXPECT_EQ(floors_of({5, 3, 4, 2, 6}), (std::vector<double>{3.0, 1.0}));
    EXPECT_EQ(floors_of({5, 4, 3, 2, 1}), (std::vector<double>{4.0}));
    EXPECT_EQ(floors_of({1, 2, 3, 2, 1}), (std::vector<double>{0.0, 4.0}));   // a tie: the earlier first
}

}  // namespace
