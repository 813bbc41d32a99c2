#include "ValidationMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

namespace brisvane::solver::test {

double growthRatio(double length, double first, int n) {
    // Solve first * (g^n - 1) / (g - 1) = length for g > 1 by bisection.
    double lo = 1.0 + 1e-12, hi = 2.0;
    auto total = [&](double g) {
        return first * (std::pow(g, n) - 1.0) / (g - 1.0);
    };
    while (total(hi) < length)
        hi *= 1.5;
    for (int it = 0; it < 200; ++it) {
        const double mid = 0.5 * (lo + hi);
        (total(mid) < length ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

namespace {

std::vector<double> stretched(double a, double b, double first, int n) {
    const double g = growthRatio(b - a, first, n);
    std::vector<double> x(static_cast<std::size_t>(n) + 1, a);
    double h = first;
    for (int i = 1; i <= n; ++i) {
        x[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i) - 1] + h;
        h *= g;
    }
    x[static_cast<std::size_t>(n)] = b;
    return x;
}

// An O-grid of quadrilaterals: `around` points on each of radial + 1 rings, anticlockwise, ring 0
// the wall (marker wallName) and the last the far field; point(k, j) is ring k's point j.
std::string oGridText(int around, int radial,
                      const std::function<std::array<double, 2>(int, int)>& point,
                      const std::string& wallName) {
    auto id = [&](int k, int j) {
        return k * around + ((j % around) + around) % around;
    };
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << "NDIME= 2\nNELEM= " << radial * around << "\n";
    for (int k = 0; k < radial; ++k)
        for (int j = 0; j < around; ++j)
            out << "9 " << id(k, j) << " " << id(k + 1, j) << " " << id(k + 1, j + 1) << " "
                << id(k, j + 1) << "\n";
    out << "NPOIN= " << (radial + 1) * around << "\n";
    for (int k = 0; k <= radial; ++k)
        for (int j = 0; j < around; ++j) {
            const auto x = point(k, j);
            out << x[0] << " " << x[1] << "\n";
        }
    out << "NMARK= 2\nMARKER_TAG= " << wallName << "\nMARKER_ELEMS= " << around << "\n";
    for (int j = 0; j < around; ++j)
        out << "3 " << id(0, j) << " " << id(0, j + 1) << "\n";
    out << "MARKER_TAG= farfield\nMARKER_ELEMS= " << around << "\n";
    for (int j = 0; j < around; ++j)
        out << "3 " << id(radial, j) << " " << id(radial, j + 1) << "\n";
    return out.str();
}

} // namespace

std::string cylinderOGridText(int around, int radial, double outer, double firstSpacing) {
    const auto r = stretched(0.5, outer, firstSpacing, radial);
    const double pi = 3.14159265358979323846;
    return oGridText(
        around, radial,
        [&](int k, int j) {
            const double t = 2.0 * pi * j / around;
            return std::array<double, 2>{r[static_cast<std::size_t>(k)] * std::cos(t),
                                         r[static_cast<std::size_t>(k)] * std::sin(t)};
        },
        "cylinder");
}

std::string ellipseOGridText(int around, int radial, double a, double b, double outer,
                             double firstSpacing) {
    const auto h = stretched(0.0, outer, firstSpacing, radial);
    const double pi = 3.14159265358979323846;
    auto id = [&](int k, int j) {
        return k * around + j % around;
    };
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << "NDIME= 2\nNELEM= " << radial * around << "\n";
    for (int k = 0; k < radial; ++k)
        for (int j = 0; j < around; ++j)
            out << "9 " << id(k, j) << " " << id(k, j + 1) << " " << id(k + 1, j + 1) << " "
                << id(k + 1, j) << "\n";
    out << "NPOIN= " << (radial + 1) * around << "\n";
    for (int k = 0; k <= radial; ++k)
        for (int j = 0; j < around; ++j) {
            const double t = 2.0 * pi * j / around;
            const double nx = -b * std::cos(t), ny = a * std::sin(t), l = std::hypot(nx, ny);
            const double d = h[static_cast<std::size_t>(k)];
            out << -a * std::cos(t) + d * nx / l << " " << b * std::sin(t) + d * ny / l << "\n";
        }
    out << "NMARK= 2\nMARKER_TAG= body\nMARKER_ELEMS= " << around << "\n";
    for (int j = 0; j < around; ++j)
        out << "3 " << id(0, j) << " " << id(0, j + 1) << "\n";
    out << "MARKER_TAG= farfield\nMARKER_ELEMS= " << around << "\n";
    for (int j = 0; j < around; ++j)
        out << "3 " << id(radial, j + 1) << " " << id(radial, j) << "\n";
    return out.str();
}

std::string roundedNoseOGridText(int perCorner, double flatSpacing, int radial, double radius,
                                 double outer, double firstSpacing) {
    const double pi = 3.14159265358979323846;
    const double h = 0.5, tail = 3.0;
    // The wall anticlockwise from the tail's tip, each piece without its last point.
    std::vector<std::array<double, 2>> wall;
    auto line = [&](double x0, double y0, double x1, double y1, double spacing) {
        const int n =
            std::max(1, static_cast<int>(std::lround(std::hypot(x1 - x0, y1 - y0) / spacing)));
        for (int k = 0; k < n; ++k)
            wall.push_back({x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n});
    };
    auto arc = [&](double cx, double cy, double from) {
        for (int k = 0; k < perCorner; ++k) {
            const double t = from + 0.5 * pi * k / perCorner;
            wall.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
        }
    };
    auto tailHalf = [&](double from) {
        const int n = 24;
        for (int k = 0; k < n; ++k) {
            const double t = from + 0.5 * pi * k / n;
            wall.push_back({tail * std::cos(t), h * std::sin(t)});
        }
    };
    const double corner = -h + radius;
    tailHalf(0.0);
    line(0.0, h, corner, h, flatSpacing);
    arc(corner, h - radius, 0.5 * pi);
    line(-h, h - radius, -h, -h + radius, flatSpacing);
    arc(corner, -h + radius, pi);
    line(corner, -h, 0.0, -h, flatSpacing);
    tailHalf(1.5 * pi);

    const int around = static_cast<int>(wall.size());
    // Each wall point's normal: the mean of its two segments' outward normals.
    std::vector<std::array<double, 2>> normal(wall.size());
    for (int j = 0; j < around; ++j) {
        const auto& a = wall[static_cast<std::size_t>((j + around - 1) % around)];
        const auto& b = wall[static_cast<std::size_t>(j)];
        const auto& c = wall[static_cast<std::size_t>((j + 1) % around)];
        const double l1 = std::hypot(b[0] - a[0], b[1] - a[1]);
        const double l2 = std::hypot(c[0] - b[0], c[1] - b[1]);
        const double nx = (b[1] - a[1]) / l1 + (c[1] - b[1]) / l2;
        const double ny = -(b[0] - a[0]) / l1 - (c[0] - b[0]) / l2;
        const double l = std::hypot(nx, ny);
        normal[static_cast<std::size_t>(j)] = {nx / l, ny / l};
    }
    const auto d = stretched(0.0, outer, firstSpacing, radial);
    return oGridText(
        around, radial,
        [&](int k, int j) {
            const auto& x = wall[static_cast<std::size_t>(j)];
            const auto& n = normal[static_cast<std::size_t>(j)];
            const double r = d[static_cast<std::size_t>(k)];
            return std::array<double, 2>{x[0] + r * n[0], x[1] + r * n[1]};
        },
        "body");
}

namespace {

// A plate on the bottom edge of an x-by-y grid of quads: the plate from grid line `ahead` for
// `alongPlate` cells, symmetry on the rest of the bottom, far field on the other three sides.
std::string plateGridText(const std::vector<double>& xs, const std::vector<double>& ys, int ahead,
                          int alongPlate) {
    const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
    auto id = [&](int i, int j) {
        return j * nx + i;
    };
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(17);
    out << "NDIME= 2\nNELEM= " << (nx - 1) * (ny - 1) << "\n";
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i)
            out << "9 " << id(i, j) << " " << id(i + 1, j) << " " << id(i + 1, j + 1) << " "
                << id(i, j + 1) << "\n";
    out << "NPOIN= " << nx * ny << "\n";
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            out << xs[static_cast<std::size_t>(i)] << " " << ys[static_cast<std::size_t>(j)]
                << "\n";
    out << "NMARK= 3\nMARKER_TAG= plate\nMARKER_ELEMS= " << alongPlate << "\n";
    for (int i = ahead; i < ahead + alongPlate; ++i)
        out << "3 " << id(i, 0) << " " << id(i + 1, 0) << "\n";
    out << "MARKER_TAG= symmetry\nMARKER_ELEMS= " << nx - 1 - alongPlate << "\n";
    for (int i = 0; i < ahead; ++i)
        out << "3 " << id(i, 0) << " " << id(i + 1, 0) << "\n";
    for (int i = ahead + alongPlate; i + 1 < nx; ++i)
        out << "3 " << id(i, 0) << " " << id(i + 1, 0) << "\n";
    out << "MARKER_TAG= farfield\nMARKER_ELEMS= " << 2 * (ny - 1) + (nx - 1) << "\n";
    for (int j = 0; j + 1 < ny; ++j)
        out << "3 " << id(0, j) << " " << id(0, j + 1) << "\n";
    for (int j = 0; j + 1 < ny; ++j)
        out << "3 " << id(nx - 1, j) << " " << id(nx - 1, j + 1) << "\n";
    for (int i = 0; i + 1 < nx; ++i)
        out << "3 " << id(i, ny - 1) << " " << id(i + 1, ny - 1) << "\n";
    return out.str();
}

} // namespace

std::string flatPlateText(int alongPlate, int ahead, int behind, int normal, double height,
                          double firstWall, double firstLeading) {
    // x: ahead of the plate clustered towards the leading edge, then along the plate.
    auto front = stretched(0.0, 0.5, firstLeading, ahead);
    std::vector<double> xs;
    for (auto it = front.rbegin(); it != front.rend(); ++it)
        xs.push_back(-*it);
    const auto plate = stretched(0.0, 1.0, firstLeading, alongPlate);
    xs.insert(xs.end(), plate.begin() + 1, plate.end());
    const double lastStep = plate[plate.size() - 1] - plate[plate.size() - 2];
    const auto wake = stretched(1.0, 2.0, lastStep, behind);
    xs.insert(xs.end(), wake.begin() + 1, wake.end());
    return plateGridText(xs, stretched(0.0, height, firstWall, normal), ahead, alongPlate);
}

std::string turbulentFlatPlateText(int ahead, int alongPlate, int normal, double firstWall,
                                   double firstLeading) {
    const auto front = stretched(0.0, 1.0 / 3.0, firstLeading, ahead);
    std::vector<double> xs;
    for (auto it = front.rbegin(); it != front.rend(); ++it)
        xs.push_back(0.0 - *it); // +0 at the leading edge
    const auto plate = stretched(0.0, 2.0, firstLeading, alongPlate);
    xs.insert(xs.end(), plate.begin() + 1, plate.end());
    return plateGridText(xs, stretched(0.0, 1.0, firstWall, normal), ahead, alongPlate);
}

} // namespace brisvane::solver::test
