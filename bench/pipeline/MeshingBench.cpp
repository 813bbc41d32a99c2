// Meshing time and cell count of each sample body, and of bodies not made for the geometry
// script, with the installed gmsh and script.
#include "MeshingSupport.h"
#include "TestBodies.h"
#include "core/geometry/STLParser.h"
#include "pipeline/GMSHRunner.h"
#include "pipeline/RunDirectories.h"
#include "pipeline/SolverFrame.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <filesystem>
#include <optional>

namespace {

using namespace brisvane;

TriangleMesh readSTL(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return STLParser::parse(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))));
}

TriangleMesh sample(const char* name) {
    return readSTL(QString::fromUtf8(BRISVANE_ROOT) + u"/share/brisvane/samples/"_qs +
                   QString::fromUtf8(name));
}

void Mesh(benchmark::State& state, TriangleMesh body,
          std::optional<GMSHRunner::FreeStream> freeStream = std::nullopt) {
    if (body.isEmpty()) {
        state.SkipWithError("body missing");
        return;
    }
    const TriangleMesh solverMesh = SolverFrame::toSolver(body);
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::int64_t cells = 0;
    int attempt = 0;
    for (auto _ : state) {
        const std::filesystem::path folder = RunDirectories::create(base);
        LogStore log({});
        // On a worker, as a run does: the driver watches gmsh's lines as the main thread takes
        // them, and stops a hopeless first run at once only when that thread is free.
        auto output = test::meshOnWorker(GMSHRunner(BRISVANE_ROOT, std::nullopt, freeStream),
                                         solverMesh, folder, log);
        cells = output.header ? output.header->elements : -1;
        attempt = output.attempt;
        std::filesystem::remove_all(folder);
    }
    state.counters["facets"] = double(body.triangleCount());
    state.counters["cells"] = double(cells);
    state.counters["second_run"] = double(attempt == 2);
}

BENCHMARK_CAPTURE(Mesh, sample_sphere, sample("sphere.stl"));
BENCHMARK_CAPTURE(Mesh, sample_rounded_box, sample("rounded_box.stl"));
BENCHMARK_CAPTURE(Mesh, sample_simple_wing, sample("simple_wing.stl"));
// A default run's mesh: near-wall layers for 50 m/s of air.
BENCHMARK_CAPTURE(Mesh, sample_simple_wing_layered, sample("simple_wing.stl"),
                  GMSHRunner::FreeStream{50, 1.225})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Mesh, fine_sphere, test::sphere(1.0f, 160));
BENCHMARK_CAPTURE(Mesh, coarse_sphere, test::sphere(1.0f, 10));
BENCHMARK_CAPTURE(Mesh, sharp_box, test::box({-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}));
BENCHMARK_CAPTURE(Mesh, fine_naca_wing, test::nacaWing(1.0f, 2.0f, 100, 40));
BENCHMARK_CAPTURE(Mesh, coarse_naca_wing, test::nacaWing(1.0f, 2.0f, 12, 3));
// Targets: a typical body of 10,000 to 50,000 facets in 20 s, a million facets in 90 s, on 8 cores.
BENCHMARK_CAPTURE(Mesh, sharp_wing_25k, test::sharpWing(1.0f, 3.0f, 0.12f, 250, 50))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// A long wing: its skins, flattened whole, sent gmsh's surface mesher to its slow fallback.
BENCHMARK_CAPTURE(Mesh, sharp_wing_ar10, test::sharpWing(1.0f, 10.0f, 0.21f, 60, 60))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// A CAD export of Open CASCADE's sample data (package occt-misc), when installed.
BENCHMARK_CAPTURE(Mesh, cad_export_27k,
                  readSTL(u"/usr/share/opencascade/data/stl/TR12J_OCC.stl"_qs))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// Thin blades with rounded edges: its evened facets failed gmsh's parametrization at the
// curvature's finest sizes, and its own facets took a minute.
BENCHMARK_CAPTURE(Mesh, cad_propeller_7k,
                  readSTL(u"/usr/share/opencascade/data/stl/propeller.stl"_qs))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Mesh, sphere_1M, test::sphere(1.0f, 1000))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
