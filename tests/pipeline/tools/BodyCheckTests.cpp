#include "TestBodies.h"
#include "pipeline/BodyCheck.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace brisvane {
namespace {

TriangleMesh withPosition(const TriangleMesh& mesh, std::size_t i, Vec3f value) {
    std::vector<Vec3f> positions = mesh.positions();
    positions[i] = value;
    return TriangleMesh(std::move(positions), mesh.normals());
}

struct Refusal {
    const char* name;
    TriangleMesh body;
    QString message;
};

TEST(BodyCheck, TheRefusalNamesTheDefect) {
    const TriangleMesh cube = test::box({0, 0, 0}, {1, 1, 1});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Refusal> refusals = {
        {"empty", TriangleMesh(), u"The STL holds no facets: there is no body to mesh."_qs},
        {"NaN", withPosition(cube, 4, {nan, 0, 0}),
         u"The STL has 1 facet with coordinates that are not numbers (NaN or infinite). Export "
         u"the body again from your CAD tool."_qs},
        {"at 1e8", test::translated(cube, {1e8f, 0, 0}),
         u"The body lies too far from the origin for its size: at 1.0e+08 m single precision "
         u"keeps only steps of 8.0e+00 m, too coarse for a body of 1.0e+00 m. Move it near the "
         u"origin in your CAD tool and load it again."_qs},
        {"1e20 across", test::box({0, 0, 0}, {1e20f, 1e20f, 1e20f}),
         u"The body's coordinates are too large to mesh (up to 1.0e+20 m). Scale it down in your "
         u"CAD tool and load it again."_qs},
        {"open", test::withoutLastFacets(cube, 2),
         u"The STL is not water-tight: 4 open edges. Close the surface in your CAD tool and load "
         u"it again."_qs},
        {"zero thickness", test::box({0, 0, 0}, {1, 0, 1}),
         u"The body encloses no volume: it is a surface of zero thickness (a plate or sheet). "
         u"Give it a thickness in your CAD tool and load it again."_qs},
        {"sharing an edge", test::merged(cube, test::box({1, 1, 0}, {2, 2, 1})),
         u"The body has 2 parts that touch: 1 edge is shared by more than two facets where they "
         u"meet along an edge or a face. Unite them into one closed surface in your CAD tool, or "
         u"move them apart."_qs},
        {"touching along an edge, one part through another",
         test::merged(test::merged(cube, test::box({1, 1, 0}, {2, 2, 1})),
                      test::box({0.25f, 0.25f, 0.5f}, {0.75f, 0.75f, 1.5f})),
         u"The body has 3 parts that overlap: their surfaces cross (8 pairs of facets, the first "
         u"near (0.667, 0.333, 1.000)), and 1 edge is shared by more than two facets where they "
         u"touch. Unite them into one closed surface in your CAD tool."_qs},
        {"nested", test::merged(test::box({0, 0, 0}, {3, 3, 3}), cube),
         u"The body has 2 parts that overlap: 1 part lies inside another. Unite them into one "
         u"closed surface in your CAD tool."_qs},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const BodyInspection inspection = inspectBody(r.body);
        ASSERT_TRUE(inspection.defect);
        EXPECT_EQ(BodyCheck::refusal(inspection), r.message)
            << BodyCheck::refusal(inspection).toStdString();
    }
}

// A sharp trailing edge whose sides, near its end, lie closer than the usual weld but as far
// apart as the mesher keeps them: one closed body, not parts that touch.
TEST(BodyCheck, ASharpTrailingEdgeThinnerThanTheWeldPasses) {
    const TriangleMesh wing = test::sharpWing(1, 4, 0.06f, 100, 40);
    const BodyInspection r = inspectBody(wing);
    ASSERT_FALSE(r.defect) << BodyCheck::refusal(r).toStdString();
    EXPECT_EQ(r.parts, 1);
    EXPECT_EQ(r.overusedEdges, 0);
}

TEST(BodyCheck, CrossingsArePlacedInTheApplicationsFrame) {
    // Solver frame: (x, y, z) of the application is (x, -z, y).
    const TriangleMesh a = test::box({0, 0, 0}, {1, 1, 1});
    const TriangleMesh b = test::box({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f});
    const QString message = BodyCheck::refusal(inspectBody(test::merged(a, b)));
    EXPECT_TRUE(message.startsWith(u"The body has 2 parts that overlap: their surfaces cross ("_qs))
        << message.toStdString();
    EXPECT_TRUE(message.contains(u" pairs of facets, the first near ("_qs))
        << message.toStdString();
}

TEST(BodyCheck, APassingBodySaysWhatWasTurned) {
    BodyInspection r;
    r.parts = 1;
    EXPECT_EQ(BodyCheck::passedLine(r, 0.04),
              u"Body checked \u00B7 1 part, closed \u00B7 0.0 s"_qs);
    r.parts = 2;
    r.reorientedFacets = 1234;
    r.collapsedFacets = 1;
    EXPECT_EQ(BodyCheck::passedLine(r, 1.25),
              u"Body checked \u00B7 2 separate parts, closed \u00B7 1 234 facets turned to face "
              u"outward \u00B7 1 facet without area left out \u00B7 1.2 s"_qs);
}

} // namespace
} // namespace brisvane
