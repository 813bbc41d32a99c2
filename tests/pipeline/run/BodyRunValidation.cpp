// Bodies run as a user's Run runs them: the body check, gmsh with the geometry script and the
// body's free stream (near-wall layers), the bundled solver with the application's template, and
// the harvest of the history. Their forces are held against lifting-line theory, and the
// sample sphere's drag against OpenFOAM's simpleFoam on the mesh the application makes for it.
// Minutes per body: outside CI.
#include "../tools/TestBodies.h"
#include "RunHarness.h"
#include "core/geometry/STLParser.h"
#include "core/geometry/TriangleMesh.h"
#include "pipeline/WallLayers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>

namespace brisvane {
namespace {

namespace fs = std::filesystem;
constexpr double pi = std::numbers::pi;

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The application's defaults (Spalart–Allmaras, 50 m/s, sea-level air) but a cap of 1000: the
// templates' own criteria end a run once its coefficients have settled, and the coefficients at
// the default cap of 200 are printed on the way.
SimulationInputs defaultInputs(double alphaDegrees) {
    SimulationInputs inputs;
    inputs.velocity = 50.0;
    inputs.alpha = alphaDegrees;
    inputs.density = 1.225;
    const char* cap = std::getenv("BRISVANE_VALIDATION_ITER");
    inputs.maxIterations = cap ? std::max(1, std::atoi(cap)) : 1000;
    inputs.turbulenceModel = TurbulenceModel::spalartAllmaras;
    inputs.streamlineSeedCount = 20;
    return inputs;
}

// A body as the application loads it from its STL file.
SolverRunner::STLContext loaded(const fs::path& file) {
    std::ostringstream read;
    read << std::ifstream(file, std::ios::binary).rdbuf();
    const std::string bytes = std::move(read).str();
    return {file, std::make_shared<const TriangleMesh>(
                      STLParser::parse(std::as_bytes(std::span(bytes))))};
}

// The body as a user hands it over: an STL file, loaded back.
SolverRunner::STLContext asLoaded(const TriangleMesh& body, const fs::path& file) {
    body.writeBinarySTL(file);
    return loaded(file);
}

struct Outcome {
    test::RunRecord record;
    double cd = NAN;
    double cl = NAN;
};

Outcome run(const SolverRunner::STLContext& body, const SimulationInputs& inputs,
            const char* name) {
    test::ScratchDir runs("brisvane-validation-runs");
    test::RunOptions options;
    options.stl = body;
    Outcome out{test::runToEnd({test::installRoot(), runs.path()}, inputs, options), NAN, NAN};
    const test::RunRecord& r = out.record;
    for (const auto& [label, value] : r.coefficients) {
        if (label == "CD")
            out.cd = value;
        if (label == "CL")
            out.cl = value;
    }
    // How the coefficients approach their last values.
    for (const HistoryPoint& point : r.coefficientPoints)
        if ((point.label == "CD" || point.label == "CL") && point.iter % 100 == 99)
            std::printf("  %s at iteration %lld: %.5f\n", point.label.c_str(),
                        static_cast<long long>(point.iter + 1), point.value);
    // What the mesher said of the layers and of its attempts, as the log shows it.
    for (const QString& line : r.lines)
        if (line.startsWith(u"Near-wall layers"_qs) || line.startsWith(u"Remeshing the body"_qs))
            std::printf("  %s\n", line.toStdString().c_str());
    const char* stop = !r.result || !r.result->stopReason ? "no stop line"
                       : r.result->stopReason->kind == SU2Output::StopReason::Kind::converged
                           ? "converged"
                           : "at the cap";
    std::printf("%s: CD %.5f CL %.5f · %s after %lld iterations · %lld cells · %s · "
                "OMP_NUM_THREADS=%s\n",
                name, out.cd, out.cl, stop, static_cast<long long>(r.iterations + 1),
                static_cast<long long>(r.result && r.result->meshCells ? *r.result->meshCells : 0),
                r.stageTimes().c_str(),
                std::getenv("OMP_NUM_THREADS") ? std::getenv("OMP_NUM_THREADS") : "unset");
    return out;
}

// A rectangular NACA 0012 wing of aspect ratio 4 at 5°, its tips closed, 1 m chord.
struct Wing {
    const char* name;
    TriangleMesh (*make)();
};

void PrintTo(const Wing& wing, std::ostream* out) {
    *out << wing.name;
}

class RectangularWing : public testing::TestWithParam<Wing> {};

TEST_P(RectangularWing, LiftMeetsLiftingLineAndDragIsPhysical) {
    constexpr double chord = 1.0, span = 4.0, aspect = span / chord, alphaDegrees = 5.0;
    const TriangleMesh body = GetParam().make();
    test::ScratchDir folder("brisvane-wing");
    const SimulationInputs inputs = defaultInputs(alphaDegrees);
    const Outcome out = run(asLoaded(body, folder / "wing.stl"), inputs, GetParam().name);
    ASSERT_FALSE(out.record.error) << describe(out.record.error);

    // Lifting line with Helmbold's correction for a low aspect ratio (Helmbold 1942; DATCOM's
    // form for unswept wings of any taper): dCL/dα = π A / (1 + √(1 + (π A / a0)²)), with
    // thin-airfoil theory's section slope a0 = 2π (the NACA 0012 at Re 6 M gives 6.25 per
    // radian, which moves the wing's slope by 0.3 %). 3.88 per radian: CL 0.339 at 5°.
    const double a0 = 2 * pi;
    const double slope = pi * aspect / (1 + std::sqrt(1 + std::pow(pi * aspect / a0, 2)));
    const double clTheory = slope * alphaDegrees * pi / 180;
    EXPECT_NEAR(out.cl, clTheory, 0.08 * clTheory) << "lifting line " << clTheory;

    // Drag: induced plus profile. The least: elliptic loading's induced drag CL²/(π A) and the
    // friction of a flat turbulent plate of the wing's wetted area (Prandtl's 0.074 Re^-1/5), no
    // form drag. The most: a span efficiency of 0.75, well under a rectangular wing's 0.9 or so,
    // and twice the section's profile drag, taken as that friction with the thickness's form
    // factor 1 + 2 t/c + 60 (t/c)^4 (0.009 at this Reynolds number, fully turbulent).
    double wetted = 0;
    const auto& p = body.positions();
    for (std::size_t i = 0; i + 2 < p.size(); i += 3)
        wetted += 0.5 * double(length(cross(p[i + 1] - p[i], p[i + 2] - p[i])));
    const double reynolds =
        inputs.density * inputs.velocity * chord / WallLayerSizing::airViscosity;
    const double friction = 0.074 * std::pow(reynolds, -0.2) * wetted / (chord * span);
    const double thickness = 0.12;
    const double profile = friction * (1 + 2 * thickness + 60 * std::pow(thickness, 4));
    const double cdLeast = clTheory * clTheory / (pi * aspect) + friction;
    const double cdMost = clTheory * clTheory / (pi * aspect * 0.75) + 2 * profile;
    EXPECT_GT(out.cd, cdLeast);
    EXPECT_LT(out.cd, cdMost);
    std::printf("%s: lifting line CL %.4f (±8 %%), CD %.4f to %.4f; CL %+.1f %%\n", GetParam().name,
                clTheory, cdLeast, cdMost, 100 * (out.cl / clTheory - 1));
}

// The sharp trailing edge (under 60°) meshes without near-wall layers; the blunt base of the
// section's original definition lets them grow. Without layers the first points off the wall
// lie at y+ in the thousands, and their cells hold the whole boundary layer: while the
// momentum those cells lost beyond the wall's force left the flow, the lift came out 5 to 25 %
// low and hung on where the mesher put the wall's points.
INSTANTIATE_TEST_SUITE_P(AspectRatio4, RectangularWing,
                         testing::Values(Wing{"sharp_edge",
                                              [] {
                                                  return test::sharpWing(1, 4, 0.12f, 80, 24);
                                              }},
                                         Wing{"blunt_edge",
                                              [] {
                                                  return test::bluntWing(1, 4, 80, 24);
                                              }}),
                         [](const auto& info) { return std::string(info.param.name); });

// simpleFoam (OpenFOAM 1912) on the sample sphere's mesh as the application makes it at its
// defaults (315 125 cells: 30 prism layers from 7.9 µm, growth 1.21, then tetrahedra; gmsh may
// give a few cells more or fewer from run to run), by bench/solver/run_openfoam_rans.sh with
// ROBUST=1 UPWIND_START=60 on the run folder's mesh.su2, 1 process: Spalart–Allmaras without
// ft2, free-stream ν̃ = 3ν, the template's air and speed scaled to unit speed (NU 2.92147e-7,
// Re 6.85 million on the 2 m diameter), the run's REF_AREA (3.12565). It never settles: its
// wake leans ever further, and the means of its drag over 100 iterations wander from 0.122
// (401–500) up to 0.152 (1601–1700), each iteration swinging ±5 % about them. This is its mean
// over iterations 401 to 1729.
constexpr double samplePeerDrag = 0.138;

TEST(SampleSphere, DragMeetsSimpleFoamOnTheApplicationsMesh) {
    const Outcome out = run(loaded(test::installRoot() / "share/brisvane/samples/sphere.stl"),
                            defaultInputs(0), "sample sphere");
    ASSERT_FALSE(out.record.error) << describe(out.record.error);
    std::printf("sample sphere: CD %.5f against simpleFoam's %.5f (%+.1f %%)\n", out.cd,
                samplePeerDrag, 100 * (out.cd / samplePeerDrag - 1));
    EXPECT_NEAR(out.cd, samplePeerDrag, 0.10 * samplePeerDrag);
}

} // namespace
} // namespace brisvane
