// The wall-resolution verdict, from surface files built here.
#include "pipeline/SolverRunner.h"
#include "support/TestPaths.h"

#include <fstream>
#include <gtest/gtest.h>

namespace brisvane {
namespace {

void writeSurface(const std::filesystem::path& path, float yPlus, bool withYPlus = true) {
    std::ofstream out(path);
    out << "# vtk DataFile Version 3.0\nvtk output\nASCII\nDATASET UNSTRUCTURED_GRID\n"
           "POINTS 3 float\n0 0 0 1 0 0 0 1 0\nCELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\n"
           "POINT_DATA 3\nSCALARS Pressure_Coefficient float 1\nLOOKUP_TABLE default\n"
           "0.1 0.2 0.3\n";
    if (withYPlus) {
        out << "SCALARS Y_Plus float 1\nLOOKUP_TABLE default\n"
            << yPlus << ' ' << yPlus << ' ' << yPlus << '\n';
    }
}

using Layers = SolverRunner::NearWallLayers;

QStringList report(float yPlus, TurbulenceModel model, bool withYPlus = true,
                   Layers layers = Layers::grown) {
    test::ScratchDir dir("brisvane-yplus");
    writeSurface(dir / "surface_flow.vtk", yPlus, withYPlus);
    LogStore log({});
    SolverRunner::reportYPlus(dir / "surface_flow.vtk", model, layers, log);
    QStringList lines;
    for (const auto& line : log.lines()) {
        lines << line.text;
    }
    return lines;
}

TEST(YPlusReport, VerdictFollowsTheModelsBands) {
    const QString coarseSA =
        QStringLiteral("Wall mesh too coarse for y⁺ ≲ 5 (SA, low-Re) · p95 y⁺ = ");
    const QString marginalSA =
        QStringLiteral("Wall mesh marginal for y⁺ ≲ 5 (SA, low-Re) · p95 y⁺ = ");
    const QString coarseSST =
        QStringLiteral("Wall mesh too coarse for y⁺ ≲ 1 (k-ω SST) · p95 y⁺ = ");
    const QString marginalSST =
        QStringLiteral("Wall mesh marginal for y⁺ ≲ 1 (k-ω SST) · p95 y⁺ = ");
    const QString coarseTail = QStringLiteral(". The boundary layer is unresolved, so drag and Cf "
                                              "are not trustworthy. Refine the body surface mesh.");
    // Without layers the first cell off the wall is as tall as the surface's cells are wide,
    // whatever the body's facets: no finer surface brings y+ from thousands to one.
    const QString unlayeredTail =
        QStringLiteral(". The boundary layer is unresolved, so drag and Cf are not trustworthy. "
                       "The mesh has no near-wall layers (the meshing lines say why): a finer "
                       "body surface would not resolve the wall.");
    const QString marginalTail =
        QStringLiteral(". Results are indicative; the boundary layer is in the transition band.");
    struct Case {
        float p95;
        TurbulenceModel model;
        QString verdict; // empty: none
        Layers layers = Layers::grown;
    };
    const std::vector<Case> cases{
        {31.0f, TurbulenceModel::spalartAllmaras, coarseSA + QStringLiteral("31") + coarseTail},
        {30.0f, TurbulenceModel::spalartAllmaras,
         marginalSA + QStringLiteral("30.0") + marginalTail},
        {5.0f, TurbulenceModel::spalartAllmaras, {}},
        {1.0f, TurbulenceModel::sst, {}},
        {1.5f, TurbulenceModel::sst, marginalSST + QStringLiteral("1.5") + marginalTail},
        {12.0f, TurbulenceModel::sst, coarseSST + QStringLiteral("12") + coarseTail},
        {500.0f, TurbulenceModel::laminar, {}},
        {9024.0f, TurbulenceModel::spalartAllmaras,
         coarseSA + QStringLiteral("9024") + unlayeredTail, Layers::absent},
        {12.0f, TurbulenceModel::sst, coarseSST + QStringLiteral("12") + unlayeredTail,
         Layers::absent},
        {30.0f, TurbulenceModel::spalartAllmaras,
         marginalSA + QStringLiteral("30.0") + marginalTail, Layers::absent},
        {5.0f, TurbulenceModel::spalartAllmaras, {}, Layers::absent},
        {500.0f, TurbulenceModel::laminar, {}, Layers::absent},
    };
    for (const Case& c : cases) {
        const QStringList lines = report(c.p95, c.model, true, c.layers);
        ASSERT_GE(lines.size(), 1) << c.p95;
        const QString p95 = QString::number(static_cast<double>(c.p95), 'f', 2);
        EXPECT_EQ(lines[0],
                  QStringLiteral("y⁺ on body: min %1 · mean %1 · p95 %1 · max %1").arg(p95));
        if (c.verdict.isEmpty()) {
            EXPECT_EQ(lines.size(), 1) << c.p95;
        } else {
            ASSERT_EQ(lines.size(), 2) << c.p95;
            EXPECT_EQ(lines[1], c.verdict);
        }
    }
}

TEST(YPlusReport, SilentWithoutAReadableYPlus) {
    EXPECT_TRUE(report(40.0f, TurbulenceModel::spalartAllmaras, false).isEmpty());
    LogStore log({});
    SolverRunner::reportYPlus("/nonexistent/surface_flow.vtk", TurbulenceModel::sst, Layers::grown,
                              log);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(YPlusReport, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (previous == nullptr) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    const QString line = SolverRunner::formatLine("%.2f|%.3g|%.1f", 1.5, 0.000123, 2.25);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(line, QStringLiteral("1.50|0.000123|2.2"));
}

} // namespace
} // namespace brisvane
