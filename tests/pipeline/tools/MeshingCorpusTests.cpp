// Every body of a corpus through the real gmsh and the real driver: real-world STL files that
// installed packages ship, and generated bodies made to be hard. Prints a table of the outcomes.
// Long: outside CI, under its own label.
#include "MeshingSupport.h"
#include "TestBodies.h"
#include "core/geometry/STLParser.h"
#include "pipeline/BodyCheck.h"
#include "pipeline/GMSHRunner.h"
#include "pipeline/SolverFrame.h"
#include "support/TestPaths.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace brisvane {
namespace {

namespace fs = std::filesystem;

struct CorpusBody {
    std::string name;
    std::function<TriangleMesh()> make; // application frame
    /// A closed body of one part or of parts apart: it must mesh.
    bool mustMesh;
};

TriangleMesh readSTL(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return STLParser::parse(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))));
}

// Sample bodies of Open CASCADE's package (occt-misc, LGPL 2.1): CAD exports with slivers and
// needles, several parts, a scanned head. Whether each is closed is for the driver to find; the
// closed one-part bodies must mesh.
std::vector<CorpusBody> packagedBodies() {
    std::vector<CorpusBody> bodies;
    const fs::path folder = "/usr/share/opencascade/data/stl";
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return bodies;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".stl")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const std::set<std::string> closed = {"TR12J_OCC.stl", "propeller.stl", "sh1.stl", "sh2.stl",
                                          "shape.stl"};
    for (const fs::path& path : files)
        bodies.push_back({"occt/" + path.filename().string(), [path] { return readSTL(path); },
                          closed.contains(path.filename().string())});
    return bodies;
}

std::vector<CorpusBody> generatedBodies() {
    using namespace test;
    const float quarter = std::numbers::pi_v<float> / 4;
    std::vector<CorpusBody> bodies = {
        {"cone-118", [] { return cone(1, 2, 59); }, true},
        {"sphere-coarse", [] { return sphere(1, 10); }, true},
        {"wing-sharp-ar1-t12", [] { return sharpWing(1, 1, 0.12f, 80, 10); }, true},
        {"wing-sharp-ar4-t06", [] { return sharpWing(1, 4, 0.06f, 100, 40); }, true},
        {"wing-sharp-ar10-t21", [] { return sharpWing(1, 10, 0.21f, 60, 60); }, true},
        {"wing-sharp-ar6-t04-coarse", [] { return sharpWing(1, 6, 0.04f, 16, 3); }, true},
        {"wing-sharp-fine-25k", [] { return sharpWing(1, 3, 0.12f, 250, 50); }, true},
        {"plate-facing-flow",
         [] {
             return box({0, -0.5f, -0.5f}, {0.0001f, 0.5f, 0.5f});
         },
         true},
        {"plate-along-flow",
         [] {
             return box({0, 0, -0.5f}, {1, 0.0001f, 0.5f});
         },
         true},
        {"plate-45deg",
         [=] {
             return box({0, -0.5f, -0.5f}, {1, -0.49f, 0.5f}).rotated({0, 0, quarter});
         },
         true},
        {"plate-edge-on",
         [] {
             return box({0, -0.5f, 0}, {1, 0.5f, 0.001f});
         },
         true},
        {"two-spheres-apart",
         [] {
             return merged(sphere(1, 24), translated(sphere(1, 24), {3, 0, 0}));
         },
         true},
        {"assembly-overlapping",
         [] {
             return merged(merged(box({-1, -0.2f, -0.2f}, {1, 0.2f, 0.2f}), sphere(0.4f, 32)),
                           translated(box({-0.1f, -1, -0.1f}, {0.1f, 1, 0.1f}), {0.5f, 0, 0}));
         },
         false},
        {"sphere-1M", [] { return sphere(1, 1000); }, true},
    };
    return bodies;
}

struct Row {
    std::string name;
    std::size_t facets = 0;
    std::int64_t openEdges = 0;
    std::string outcome;
    std::int64_t cells = -1;
    double worstDihedral = -1;
    double seconds = 0;
};

TEST(MeshingCorpus, EveryClosedBodyMeshesAndEveryOtherIsRefused) {
    std::vector<CorpusBody> bodies = packagedBodies();
    for (CorpusBody& body : generatedBodies())
        bodies.push_back(std::move(body));
    const char* only = std::getenv("BRISVANE_CORPUS_ONLY");

    std::vector<Row> rows;
    for (const CorpusBody& body : bodies) {
        if (only && body.name.find(only) == std::string::npos)
            continue;
        const TriangleMesh mesh = body.make();
        Row row{body.name, mesh.triangleCount(), mesh.openEdgeCount(), "", -1, -1, 0};
        test::ScratchDir folder{"brisvane-corpus"};
        LogStore log{{}};
        const auto started = std::chrono::steady_clock::now();
        try {
            // As a run does: refused before gmsh when the check finds a defect.
            const TriangleMesh solverMesh = SolverFrame::toSolver(mesh);
            const std::optional<TriangleMesh> turned = BodyCheck::prepare(solverMesh, log);
            const auto output = test::meshOnWorker(
                GMSHRunner(test::installRoot()), turned ? *turned : solverMesh, folder.path(), log);
            row.outcome = output.attempt == 1 ? "meshed" : "meshed on its facets";
            row.cells = output.header ? output.header->elements : -1;
            if (output.quality)
                row.worstDihedral = output.quality->smallestDihedralDegrees;
        } catch (const std::exception& e) {
            row.outcome = std::string("refused: ") + e.what();
            EXPECT_FALSE(body.mustMesh) << body.name << ": " << e.what();
        }
        row.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // BRISVANE_CORPUS_KEEP names a folder to keep each body's run folder and log in, for a
        // look.
        if (const char* keep = std::getenv("BRISVANE_CORPUS_KEEP")) {
            std::string name = body.name;
            std::replace(name.begin(), name.end(), '/', '-');
            std::error_code ignored;
            fs::create_directories(fs::path(keep) / name, ignored);
            fs::copy(folder.path(), fs::path(keep) / name,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ignored);
            // With the run's log, gmsh's stage timings among it.
            QFile logFile(QString::fromStdString((fs::path(keep) / name / "log.txt").string()));
            if (logFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
                for (const auto& [level, text] : test::linesOf(log))
                    logFile.write(text.toUtf8() + '\n');
        }
        // Why a run failed, when another followed.
        for (const auto& [level, text] : test::linesOf(log))
            if (level == LogStore::Level::warn && text.startsWith(u"Remeshing the"_qs))
                row.outcome += " (" + text.toStdString() + ")";
        std::printf("%-28s %9zu %6lld  %-24.160s %9lld %7.2f %7.1f\n", row.name.c_str(), row.facets,
                    static_cast<long long>(row.openEdges), row.outcome.c_str(),
                    static_cast<long long>(row.cells), row.worstDihedral, row.seconds);
        std::fflush(stdout);
        rows.push_back(row);
    }

    std::printf("\n| body | facets | open edges | outcome | cells | worst dihedral (deg) | time "
                "(s) |\n|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %s | %zu | %lld | %s | %lld | %.2f | %.1f |\n", row.name.c_str(), row.facets,
                    static_cast<long long>(row.openEdges), row.outcome.c_str(),
                    static_cast<long long>(row.cells), row.worstDihedral, row.seconds);
}

} // namespace
} // namespace brisvane
