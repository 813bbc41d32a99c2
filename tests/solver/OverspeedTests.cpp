#include "solver/driver/Overspeed.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace brisvane::solver {
namespace {

State flow(double p, double u, double v, double w) {
    State s;
    s << p, u, v, w;
    return s;
}

// A 20 m/s free stream past points that range from a stagnation point to a runaway one.
TEST(Overspeed, NamesTheFastestPointBeyondTenTimesTheFreeStreamAndNothingElse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        std::vector<State> state;
        std::optional<std::size_t> point;
        double ratio;
    };
    const std::vector<Case> cases = {
        {"free stream and a stagnation point",
         {flow(0, 20, 0, 0), flow(200, 0, 0, 0)},
         std::nullopt,
         0},
        // A sharp edge's suction peak: fast, and physical.
        {"four times round an edge", {flow(-3000, 60, 50, 0), flow(0, 20, 0, 0)}, std::nullopt, 0},
        {"just under ten times", {flow(0, 0, 0, 199.9)}, std::nullopt, 0},
        {"just over ten times", {flow(0, 20, 0, 0), flow(0, 0, -200.1, 0)}, 1, 10.005},
        {"the fastest of two named",
         {flow(0, 300, 0, 0), flow(0, 20, 0, 0), flow(5e5, 0, 0, 1600)},
         2,
         80},
        {"a velocity that is not a number",
         {flow(0, 20, 0, 0), flow(0, nan, 0, 0)},
         1,
         std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        const std::optional<Overspeed> fast = fastestBeyond(c.state, 20.0);
        ASSERT_EQ(fast.has_value(), c.point.has_value()) << c.name;
        if (fast) {
            EXPECT_EQ(fast->point, *c.point) << c.name;
            EXPECT_DOUBLE_EQ(fast->ratio, c.ratio) << c.name;
        }
    }
}

} // namespace
} // namespace brisvane::solver
