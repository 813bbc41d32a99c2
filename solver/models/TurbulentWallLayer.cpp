#include "solver/models/TurbulentWallLayer.h"

#include "solver/numerics/WallLaw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brisvane::solver {

TurbulentWallLayer::TurbulentWallLayer(const DualGrid& grid,
                                       const std::vector<BoundaryKind>& patchKinds,
                                       const std::vector<std::uint8_t>& isWall)
    : grid_(&grid)
    , patchKinds_(patchKinds)
    , isWall_(&isWall)
    , normal_(isWall)
    , excess_(isWall) {
    for (std::size_t p = 0; p < grid.patches.size(); ++p)
        if (patchKinds[p] == BoundaryKind::NoSlipWall)
            for (std::size_t v = 0; v < grid.patches[p].points.size(); ++v)
                normal_.atWallPoint(grid.patches[p].points[v]) +=
                    toEigen(grid.patches[p].normals[v]);
    for (std::size_t s = 0; s < normal_.size(); ++s)
        normal_[s].normalize();
}

void TurbulentWallLayer::setWallDistance(const std::vector<double>* wallDistance) {
    wallDistance_ = wallDistance;
    reach_ = WallPointVectors();
    if (!wallDistance_)
        return;
    const DualGrid& grid = *grid_;
    const auto& isWall = *isWall_;
    // Each wall point's reach: its inward normal times the mean wall distance of its neighbours
    // off the wall, the height whose velocity its gradient's wall-normal slope stands for; zero
    // where the wall folds.
    reach_ = WallPointVectors(isWall);
    // Where the wall folds (a sharp trailing edge, a wing tip's corner) a point has no one
    // normal and no one wall layer: there its faces keep the linear profile. A point whose
    // normal lies more than 40 degrees off one of its wall faces' counts as folded.
    WallPointVectors fold(isWall);
    for (std::size_t s = 0; s < fold.size(); ++s)
        fold[s].x() = 1.0;
    // And each wall point's wetted area, the sum of its shares of its wall faces: at a fold
    // those shares' vectors cancel in part.
    WallPointVectors wetted(isWall);
    for (std::size_t p = 0; p < grid.patches.size(); ++p) {
        if (patchKinds_[p] != BoundaryKind::NoSlipWall)
            continue;
        const auto& faces = grid.patches[p].faces;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const auto* nodes = faces.nodes.data() + faces.offsets[f];
            const auto k = faces.offsets[f + 1] - faces.offsets[f];
            Eigen::Vector3d area = Eigen::Vector3d::Zero();
            if (k == 2) {
                const Eigen::Vector3d t =
                    toEigen(grid.coordinates[nodes[1]]) - toEigen(grid.coordinates[nodes[0]]);
                area = Eigen::Vector3d(t.y(), -t.x(), 0.0);
            } else {
                for (std::uint32_t a = 0; a < k; ++a)
                    area += toEigen(grid.coordinates[nodes[a]])
                                .cross(toEigen(grid.coordinates[nodes[(a + 1) % k]]));
            }
            if (!(area.norm() > 0.0))
                continue;
            // The sum of the corners' vectors above is twice a polygon's area.
            const double share = (k == 2 ? area.norm() : 0.5 * area.norm()) / k;
            for (std::uint32_t a = 0; a < k; ++a) {
                wetted.atWallPoint(nodes[a]).x() += share;
                double& flat = fold.atWallPoint(nodes[a]).x();
                flat = std::min(flat, std::fabs(area.normalized().dot(normal_.at(nodes[a]))));
            }
        }
    }
    wetArea_.resize(wetted.size());
    for (std::size_t s = 0; s < wetted.size(); ++s)
        wetArea_[s] = wetted[s].x();
    const double folded = std::cos(40.0 * std::numbers::pi / 180.0);
    for (std::size_t s = 0; s < reach_.size(); ++s) {
        const auto i = reach_.point(s);
        if (fold[s].x() < folded)
            continue;
        double sum = 0.0;
        int count = 0;
        for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k)
            if (!isWall[grid.columns[k]]) {
                sum += (*wallDistance_)[grid.columns[k]];
                ++count;
            }
        if (count > 0)
            reach_[s] = -(sum / count) * normal_[s];
    }
}

bool TurbulentWallLayer::reach(std::size_t wall, double kinematicViscosity,
                               WallLayerReach& reach) const {
    if (reach_.size() == 0)
        return false;
    const Eigen::Vector3d r = reach_.at(wall);
    reach.distance = r.norm();
    if (!(reach.distance > 0.0))
        return false;
    reach.normal = r / reach.distance;
    reach.kinematicViscosity = kinematicViscosity;
    return true;
}

Eigen::Vector3d TurbulentWallLayer::faceVelocity(std::size_t off, const std::vector<State>& values,
                                                 const WallLayerReach& reach) const {
    // The face between a wall point and a point off the wall lies halfway up: a linear
    // profile puts half the off-wall point's velocity along the wall there, the law of the wall
    // nearly all of it once that point lies in the log layer. Both sides of the face take the
    // law's, so the mass and momentum that pass beside the wall within the first cell cross
    // the face as they do in the flow, and the jump between a wall point's linear profile and
    // the flow above it is no shear: the wall takes the law's through the viscous flux.
    const Eigen::Vector3d u = values[off].tail<3>();
    const Eigen::Vector3d along = u - u.dot(reach.normal) * reach.normal;
    const double height = (*wallDistance_)[off];
    if (!(height > 0.0))
        return 0.5 * along;
    return wallLayerSpeedRatio(along.norm(), height, 0.5 * height, reach.kinematicViscosity) *
           along;
}

void TurbulentWallLayer::bendGapFace(std::size_t wall, std::size_t off,
                                     const std::vector<State>& values, double kinematicViscosity,
                                     Eigen::Vector3d& left, Eigen::Vector3d& right) const {
    WallLayerReach reach;
    if (!this->reach(wall, kinematicViscosity, reach))
        return;
    const Eigen::Vector3d u = values[off].tail<3>();
    const Eigen::Vector3d linear = 0.5 * (u - u.dot(reach.normal) * reach.normal);
    const Eigen::Vector3d law = faceVelocity(off, values, reach);
    // How far the law departs from the linear profile: not at all in the sublayer, where each
    // side keeps its own reconstruction.
    const double departure =
        linear.squaredNorm() > 0.0 ? std::clamp(law.norm() / linear.norm() - 1.0, 0.0, 1.0) : 0.0;
    for (Eigen::Vector3d* side : {&left, &right}) {
        const Eigen::Vector3d v = *side;
        const Eigen::Vector3d normal = v.dot(reach.normal) * reach.normal;
        *side = normal + law + (1.0 - departure) * (v - normal - linear);
    }
}

double TurbulentWallLayer::gapViscosity(double mean, std::size_t wall, std::size_t off,
                                        const std::vector<State>& values, double viscosity,
                                        double density) const {
    // Between the wall and the first point off it the eddy viscosity grows from zero, in the
    // log layer in proportion to the wall distance, and the shear is the law of the wall's: the
    // mean of the two ends overstates it several times once the first point lies beyond the
    // viscous sublayer.
    const Eigen::Vector3d normal = normal_.at(wall);
    const Eigen::Vector3d u = values[off].tail<3>();
    const double speed = (u - u.dot(normal) * normal).norm();
    return std::min(mean, wallLayerViscosity(speed, (*wallDistance_)[off], viscosity, density));
}

double TurbulentWallLayer::offWallWeight(std::size_t wall, std::uint32_t entry,
                                         const Eigen::Vector3d& normal) const {
    // How much of the wall point's volume the face towards a point off the wall covers, seen
    // from the wall; nothing towards the point itself and other wall points.
    const auto j = grid_->columns[entry];
    if (j == wall || (*isWall_)[j])
        return 0.0;
    return std::fabs(toEigen(grid_->edgeNormals[grid_->entryEdge(wall, entry)]).dot(normal));
}

TurbulentWallLayer::LawForce TurbulentWallLayer::lawForce(std::size_t slot,
                                                          const std::vector<State>& values,
                                                          double density, double viscosity) const {
    // Each point off the wall next to this one gives the law's shear for its speed along the
    // wall and its distance, weighed by how much of the wall point's volume its face covers
    // seen from the wall.
    const DualGrid& grid = *grid_;
    const double nu = viscosity / density;
    const auto i = normal_.point(slot);
    const Eigen::Vector3d normal = normal_[slot];
    Eigen::Vector3d stress = Eigen::Vector3d::Zero();
    double yPlus = 0.0, weights = 0.0;
    for (auto k = grid.rowStart[i]; k < grid.rowStart[i + 1]; ++k) {
        const auto j = grid.columns[k];
        const double weight = offWallWeight(i, k, normal);
        if (!(weight > 0.0))
            continue;
        const Eigen::Vector3d u = values[j].tail<3>();
        const Eigen::Vector3d along = u - u.dot(normal) * normal;
        const double speed = along.norm(), distance = (*wallDistance_)[j];
        const double uTau = spaldingFrictionVelocity(speed, distance, nu);
        if (speed > 0.0)
            stress += weight * density * uTau * uTau / speed * along;
        yPlus += weight * uTau * distance / nu;
        weights += weight;
    }
    if (!(weights > 0.0))
        return {};
    return {wetArea_[slot] / weights * stress, wallLawShare(yPlus / weights), yPlus / weights};
}

void TurbulentWallLayer::takeLawForce(std::size_t slot, const LawForce& law,
                                      const Eigen::Vector3d& pressure, Eigen::Vector3d& force,
                                      Eigen::Vector3d& shear) {
    excess_[slot].setZero();
    if (!(law.share > 0.0))
        return;
    const Eigen::Vector3d balance = force;
    force = (1.0 - law.share) * force + law.share * (pressure + law.shear);
    shear = (1.0 - law.share) * shear + law.share * law.shear;
    // Where the cell holds more than the boundary layer, the balance beyond the law's force is
    // the flow's, not the wall's (see returnExcess).
    excess_[slot] = outerWallCellShare(law.yPlus) * (balance - force);
}

} // namespace brisvane::solver
