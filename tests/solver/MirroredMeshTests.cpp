// A body's wake may settle leaning to one side: a steady state that the mesh's own asymmetry
// chooses. On the mesh mirrored in y the solver must find the mirror image of the same flow:
// equal drag and lift, and a side force of the opposite sign. Any term that treats y unlike
// -y (a vorticity component with the wrong sign, a wall distance or a gradient biased to one
// side) would instead leave the lean where it was or change its size.
#include "BoxRun.h"
#include "MeshFixtures.h"
#include "SolverProcess.h"
#include "support/TestPaths.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace brisvane::solver {
namespace {

// The SU2 text with every y negated. Each element's nodes are reordered so that it keeps its
// orientation (a mirror turns it inside out).
std::string mirroredInY(const std::string& text) {
    static const std::map<int, std::vector<int>> order{
        {5, {0, 2, 1}},           {9, {0, 3, 2, 1}},
        {10, {0, 2, 1, 3}},       {12, {0, 3, 2, 1, 4, 7, 6, 5}},
        {13, {0, 2, 1, 3, 5, 4}}, {14, {0, 3, 2, 1, 4}}};
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    enum class Block { none, elements, points } block = Block::none;
    long remaining = 0;
    while (std::getline(in, line)) {
        if (remaining > 0) {
            std::istringstream fields(line);
            std::vector<std::string> f;
            for (std::string t; fields >> t;)
                f.push_back(t);
            if (block == Block::points) {
                f.at(1) = f.at(1).front() == '-' ? f.at(1).substr(1) : "-" + f.at(1);
            } else {
                const auto& o = order.at(std::stoi(f.at(0)));
                std::vector<std::string> nodes(f.begin() + 1,
                                               f.begin() + 1 + static_cast<long>(o.size()));
                for (std::size_t k = 0; k < o.size(); ++k)
                    f.at(1 + k) = nodes.at(static_cast<std::size_t>(o[k]));
            }
            for (std::size_t k = 0; k < f.size(); ++k)
                out << (k ? " " : "") << f[k];
            out << "\n";
            --remaining;
            continue;
        }
        out << line << "\n";
        const auto value = [&] {
            return std::stol(line.substr(line.find('=') + 1));
        };
        if (line.rfind("NELEM=", 0) == 0 || line.rfind("MARKER_ELEMS=", 0) == 0) {
            block = Block::elements;
            remaining = value();
        } else if (line.rfind("NPOIN=", 0) == 0) {
            block = Block::points;
            remaining = value();
        }
    }
    return out.str();
}

std::string config(const std::string& model) {
    return "SOLVER= INC_RANS\n" + model +
           "\n"
           "INC_DENSITY_INIT= 1.2\n"
           "INC_VELOCITY_INIT= ( 10.0, 0.0, 1.0 )\n"
           "VISCOSITY_MODEL= CONSTANT_VISCOSITY\n"
           "MU_CONSTANT= 2.0E-04\n"
           "ITER= 30\n"
           "CFL_NUMBER= 10.0\n"
           "CFL_ADAPT= YES\n"
           "CFL_ADAPT_PARAM= ( 0.5, 2.0, 1.0, 1000.0 )\n"
           "CFL_REDUCTION_TURB= 0.1\n"
           "MUSCL_FLOW= YES\n"
           "SLOPE_LIMITER_FLOW= VAN_ALBADA_EDGE\n"
           "MESH_FILENAME= mesh.su2\n"
           "REF_AREA= 1.0\n"
           "MARKER_HEATFLUX= ( body, 0.0 )\n"
           "MARKER_FAR= ( farfield )\n"
           "MARKER_PLOTTING= ( body )\n"
           "MARKER_MONITORING= ( body )\n"
           "CONV_FIELD= RMS_PRESSURE\n"
           "CONV_RESIDUAL_MINVAL= -14\n"
           "CONV_FILENAME= history\n"
           "VOLUME_FILENAME= flow\n"
           "SURFACE_FILENAME= surface_flow\n";
}

struct History {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    double value(std::size_t row, const std::string& column) const {
        for (std::size_t c = 0; c < header.size(); ++c)
            if (header[c] == "\"" + column + "\"")
                return test::number(rows.at(row).at(c)).value_or(std::nan(""));
        return std::nan("");
    }
};

History runOn(const std::string& mesh, const std::string& cfg, const char* scratch) {
    brisvane::test::ScratchDir dir(scratch);
    test::writeText((dir / "mesh.su2").string(), mesh);
    test::writeText((dir / "run.cfg").string(), cfg);
    const auto result = test::runSolver(dir.path(), "run.cfg");
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    History run;
    const auto history = test::lines(test::readFile(dir / "history.csv"));
    if (!history.empty())
        run.header = test::split(history[0]);
    for (std::size_t k = 1; k < history.size(); ++k)
        run.rows.push_back(test::split(history[k]));
    return run;
}

TEST(MirroredMesh, EachModelFindsTheMirrorImageOfItsFlow) {
    test::BoxMeshLayout layout;
    layout.kind = test::CellKind::Tetrahedron;
    layout.nx = 8;
    layout.ny = 6;
    layout.nz = 6;
    layout.bx0 = 2;
    layout.bx1 = 4;
    layout.by0 = 2;
    layout.by1 = 4;
    layout.bz0 = 2;
    layout.bz1 = 4;
    layout.jitter = 0.25; // no plane of symmetry: the side force is the mesh's own
    const std::string mesh = test::boxMeshText(layout);
    for (const char* model : {"KIND_TURB_MODEL= SA", "KIND_TURB_MODEL= SA\nSA_OPTIONS= ROTATION",
                              "KIND_TURB_MODEL= SST"}) {
        SCOPED_TRACE(model);
        const History plain = runOn(mesh, config(model), "brisvane-mirror-plain");
        const History mirrored =
            runOn(mirroredInY(mesh), config(model), "brisvane-mirror-mirrored");
        ASSERT_EQ(plain.rows.size(), 30u);
        ASSERT_EQ(mirrored.rows.size(), plain.rows.size());
        const std::size_t last = plain.rows.size() - 1;
        const double force = std::hypot(plain.value(last, "CD"), plain.value(last, "CL"));
        ASSERT_GT(std::fabs(plain.value(last, "CSF")), 1e-3 * force);
        // The first iteration that departs from the mirror image, if any.
        for (std::size_t row = 0; row <= last; ++row) {
            const double cd = plain.value(row, "CD"), cl = plain.value(row, "CL"),
                         csf = plain.value(row, "CSF");
            if (std::fabs(mirrored.value(row, "CD") - cd) > 1e-9 * force ||
                std::fabs(mirrored.value(row, "CL") - cl) > 1e-9 * force ||
                std::fabs(mirrored.value(row, "CSF") + csf) > 1e-9 * force) {
                ADD_FAILURE() << "iteration " << row << ": CD " << cd << " / "
                              << mirrored.value(row, "CD") << ", CL " << cl << " / "
                              << mirrored.value(row, "CL") << ", CSF " << csf << " / "
                              << mirrored.value(row, "CSF");
                break;
            }
        }
    }
}

} // namespace
} // namespace brisvane::solver
