// Near-wall layers that gmsh cannot grow, on every way the mesher tries the surface: the mesh
// handed to the solver is one without them, never gmsh's prisms alone. About a minute of gmsh:
// outside CI.
#include "MeshingSupport.h"
#include "TestBodies.h"
#include "pipeline/GMSHRunner.h"
#include "pipeline/SolverFrame.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numbers>

namespace brisvane {
namespace {

// A trailing edge rounded far finer than the cells fails twice: the evened facets cannot be
// flattened, and the layers grown from the whole patches then run into each other at the edge.
TEST(LayerFallback, LayersThatFailOnWholePatchesAreDroppedToo) {
    LogStore log{{}};
    test::ScratchDir folder{"brisvane-layer-fallback"};
    const GMSHRunner runner{test::installRoot(), std::nullopt, GMSHRunner::FreeStream{50, 1.225}};
    const float noseUp = -5 * std::numbers::pi_v<float> / 180;
    const TriangleMesh wing = SolverFrame::toSolver(
        test::roundedWing(1.0f, 4.0f, 0.0025f, 100, 40).rotated({0, 0, noseUp}));

    const auto output = test::meshOnWorker(runner, wing, folder.path(), log);
    ASSERT_TRUE(output.quality.has_value());
    EXPECT_GT(output.quality->tetrahedra, 0);
    const bool prisms = output.quality->cells > output.quality->tetrahedra;
    const auto lines = test::linesOf(log);
    const auto warned = [&lines](std::u16string_view start) {
        return std::any_of(lines.begin(), lines.end(), [start](const auto& line) {
            return line.first == LogStore::Level::warn && line.second.startsWith(start);
        });
    };
    EXPECT_NE(prisms, warned(u"Near-wall layers failed ("));
    if (!warned(u"Remeshing the evened facets failed"))
        GTEST_SKIP() << "the evened facets meshed: the whole patches were not tried";
}

} // namespace
} // namespace brisvane
