// The sample bodies go through the real gmsh: each is merged into a far-field box and the
// space between them is filled with tetrahedra.

#include "core/geometry/SampleBodies.h"
#include "support/TestPaths.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace brisvane;

namespace {

constexpr double halfBox = 5.0;

std::string boxScript(const std::string& stl) {
    std::ostringstream geo;
    geo << "Merge \"" << stl << "\";\n"
        << "Surface Loop(1) = {1};\n"
        << "L = " << halfBox << ";\n"
        << "Point(101) = {-L, -L, -L}; Point(102) = {L, -L, -L};\n"
        << "Point(103) = {L, L, -L};   Point(104) = {-L, L, -L};\n"
        << "Point(105) = {-L, -L, L};  Point(106) = {L, -L, L};\n"
        << "Point(107) = {L, L, L};    Point(108) = {-L, L, L};\n"
        << "Line(1) = {101, 102}; Line(2) = {102, 103}; Line(3) = {103, 104};\n"
        << "Line(4) = {104, 101}; Line(5) = {105, 106}; Line(6) = {106, 107};\n"
        << "Line(7) = {107, 108}; Line(8) = {108, 105}; Line(9) = {101, 105};\n"
        << "Line(10) = {102, 106}; Line(11) = {103, 107}; Line(12) = {104, 108};\n"
        << "Curve Loop(21) = {1, 2, 3, 4};     Plane Surface(21) = {21};\n"
        << "Curve Loop(22) = {5, 6, 7, 8};     Plane Surface(22) = {22};\n"
        << "Curve Loop(23) = {1, 10, -5, -9};  Plane Surface(23) = {23};\n"
        << "Curve Loop(24) = {2, 11, -6, -10}; Plane Surface(24) = {24};\n"
        << "Curve Loop(25) = {3, 12, -7, -11}; Plane Surface(25) = {25};\n"
        << "Curve Loop(26) = {4, 9, -8, -12};  Plane Surface(26) = {26};\n"
        << "Surface Loop(2) = {21, 22, 23, 24, 25, 26};\n"
        << "Volume(1) = {2, 1};\n"
        << "Mesh.CharacteristicLengthMax = 2;\n";
    return geo.str();
}

struct VolumeMesh {
    double tetrahedronVolume = 0; // sum of |det| / 6
    std::size_t tetrahedra = 0;
    std::size_t bodyTriangles = 0; // triangles on the merged surface, entity 1
};

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string text(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

// Whitespace-separated numbers of a text, read in the C locale.
class Tokens {
public:
    explicit Tokens(std::string_view text)
        : text_(text) {}

    bool skipPast(std::string_view marker) {
        const std::size_t at = text_.find(marker, position_);
        if (at == std::string_view::npos) {
            return false;
        }
        position_ = at + marker.size();
        return true;
    }

    template <typename T>
    T next() {
        while (position_ < text_.size() &&
               std::isspace(static_cast<unsigned char>(text_[position_]))) {
            ++position_;
        }
        T value{};
        const auto [end, error] =
            std::from_chars(text_.data() + position_, text_.data() + text_.size(), value);
        if (error != std::errc{}) {
            throw std::runtime_error("unreadable number in the mesh file");
        }
        position_ = static_cast<std::size_t>(end - text_.data());
        return value;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Reads nodes and elements of an ASCII msh 2.2 file.
VolumeMesh readMesh(const std::filesystem::path& path) {
    const std::string text = readText(path);
    Tokens tokens(text);
    VolumeMesh mesh;
    std::map<long, Vec3d> nodes;
    if (!tokens.skipPast("$Nodes")) {
        return mesh;
    }
    for (auto count = tokens.next<std::size_t>(); count > 0; --count) {
        const long id = tokens.next<long>();
        Vec3d& p = nodes[id];
        p.x = tokens.next<double>();
        p.y = tokens.next<double>();
        p.z = tokens.next<double>();
    }
    if (!tokens.skipPast("$Elements")) {
        return mesh;
    }
    for (auto count = tokens.next<std::size_t>(); count > 0; --count) {
        tokens.next<long>(); // element id
        const long type = tokens.next<long>();
        std::vector<long> tags(tokens.next<std::size_t>());
        for (long& t : tags) {
            t = tokens.next<long>();
        }
        const std::size_t nodeCount = type == 15 ? 1 : type == 1 ? 2 : type == 2 ? 3 : 4;
        std::vector<long> n(nodeCount);
        for (long& id : n) {
            id = tokens.next<long>();
        }
        if (type == 2 && tags.size() >= 2 && tags[1] == 1) {
            ++mesh.bodyTriangles;
        } else if (type == 4) {
            const Vec3d a = nodes[n[0]];
            const double det = dot(nodes[n[1]] - a, cross(nodes[n[2]] - a, nodes[n[3]] - a));
            mesh.tetrahedronVolume += std::fabs(det) / 6;
            ++mesh.tetrahedra;
        }
    }
    return mesh;
}

struct Sample {
    const char* id;
    std::function<TriangleMesh()> build;
};

const Sample samples[] = {
    {"sphere",
     [] {
         return SampleBodies::sphere();
     }},
    {"rounded_box",
     [] {
         return SampleBodies::roundedBox();
     }},
    {"simple_wing",
     [] {
         return SampleBodies::simpleWing();
     }},
};

} // namespace

TEST(SampleMeshing, EverySampleIsMeshedAsAHoleInTheFarField) {
    const auto gmsh = test::installRoot() / "libexec" / "brisvane" / "gmsh";
    const auto samplesFolder = test::installRoot() / "share" / "brisvane" / "samples";
    ASSERT_TRUE(std::filesystem::exists(gmsh)) << gmsh;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.id);
        const test::ScratchDir dir("geometry-gmsh");
        const std::string stl = std::string(s.id) + ".stl";
        std::filesystem::copy_file(samplesFolder / stl, dir / stl);
        std::ofstream(dir / "box.geo") << boxScript(stl);
        const std::string command = "cd '" + dir.path().string() + "' && timeout 120 '" +
                                    gmsh.string() +
                                    "' box.geo -3 -format msh2 -o box.msh > gmsh.log 2>&1";
        const int status = std::system(command.c_str());
        const std::string log = readText(dir / "gmsh.log");
        ASSERT_EQ(status, 0) << log;

        const TriangleMesh body = s.build();
        const VolumeMesh mesh = readMesh(dir / "box.msh");
        EXPECT_GT(mesh.tetrahedra, 0u) << log;
        // The body's facets are kept as they are, and its inside stays empty: a surface with a
        // hole would be filled, and the volume would then be the whole box's.
        EXPECT_EQ(mesh.bodyTriangles, body.triangleCount());
        const double box = std::pow(2 * halfBox, 3);
        const double bodyVolume = body.enclosedVolume();
        EXPECT_NEAR(mesh.tetrahedronVolume, box - bodyVolume, 1e-3 * bodyVolume);
    }
}
