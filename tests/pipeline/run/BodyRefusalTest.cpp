// Bodies that cannot be meshed, run through the runner with the real gmsh installed: each is
// refused in the mesh stage within seconds, with its defect named, before gmsh starts.
#include "RunHarness.h"
#include "core/geometry/TriangleMesh.h"
#include "core/models/StlFixtures.h"
#include "pipeline/RunStageError.h"

#include <gtest/gtest.h>
#include <limits>

namespace brisvane {
namespace {

using test::box;

struct Hostile {
    const char* name;
    TriangleMesh body;
    const char* messageStart;
};

TEST(BodyRefusal, AHostileBodyIsRefusedBeforeGmshStarts) {
    std::vector<Vec3f> nan = box({0, 0, 0}, {1, 1, 1}).positions();
    nan[7].y = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Hostile> bodies = {
        {"no facets", TriangleMesh(), "The STL holds no facets"},
        {"a NaN coordinate", TriangleMesh(nan, std::vector<Vec3f>(nan.size())),
         "The STL has 1 facet with coordinates that are not numbers"},
        {"at x = 1e30", box({1e30f, 0, 0}, {1e30f, 1, 1}),
         "The body lies too far from the origin for its size"},
        {"a plate of zero thickness", box({0, 0, 0}, {1, 1, 0}), "The body encloses no volume"},
    };
    for (const Hostile& hostile : bodies) {
        SCOPED_TRACE(hostile.name);
        const test::FakeInstall install;
        install.solverScript("exit 0");
        test::RunOptions options;
        options.stl = SolverRunner::STLContext{install.root() / "body.stl",
                                               std::make_shared<const TriangleMesh>(hostile.body)};
        const test::RunRecord record = test::runToEnd(
            SolverRunner::Places{install.root(), install.runs()}, test::smallRunInputs(2), options);
        ASSERT_TRUE(record.error);
        try {
            std::rethrow_exception(record.error);
        } catch (const RunStageError& error) {
            EXPECT_EQ(error.stage(), RunStage::mesh);
            EXPECT_TRUE(std::string(error.what()).starts_with(hostile.messageStart))
                << error.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "not a staged error: " << error.what();
        }
        EXPECT_LT(record.seconds, 3.0);
        EXPECT_LT(record.indexOf(QStringLiteral("Using gmsh")), 0);
        for (const auto& folder : install.runFolders())
            EXPECT_FALSE(std::filesystem::exists(folder / "input.stl"));
    }
}

} // namespace
} // namespace brisvane
