#pragma once

#include "solver/driver/RunSettings.h"
#include "solver/linear_algebra/BlockSparseMatrix.h"
#include "solver/linear_algebra/DiagonalIlu.h"
#include "solver/linear_algebra/Gmres.h"
#include "solver/mesh/DualGrid.h"
#include "solver/numerics/FlowState.h"
#include "solver/numerics/Gradients.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brisvane::solver {

/// The fluid and free stream as the turbulence models see them.
struct TurbulenceFreeStream {
    double density = 1.0;
    double viscosity = 1.0; // dynamic, Pa s
    Eigen::Vector3d velocity = Eigen::Vector3d::UnitX();
    double turbulenceIntensity = 0.05; // fraction
    double eddyViscosityRatio = 10.0;  // mu_t / mu (two-equation models)
    double saViscosityRatio = 3.0;     // nu~ / nu (Spalart–Allmaras)
};

/// A named field per mesh point, for the volume file.
using NamedField = std::pair<std::string, std::vector<double>>;

/// The turbulence equations of a model, solved segregated from the mean flow: first-order
/// upwind convection with the mean-flow velocity, diffusion from corrected edge gradients,
/// the model's sources per point, Dirichlet values on no-slip walls, upwinding against the
/// free stream on far-field boundaries, and backward-Euler pseudo-time steps whose linear
/// systems (one scalar system per equation) are solved by GMRES with diagonal ILU. Point
/// relaxation would not do: across the thin cells of a boundary layer or a wake the systems are
/// diffusion-dominated and strongly anisotropic, and Gauss–Seidel sweeps carry a change there
/// one cell per sweep.
/// A model supplies its variables' free-stream and wall values, diffusivities and sources.
class TurbulenceSolver {
public:
    TurbulenceSolver(const DualGrid& grid, std::vector<BoundaryKind> patchKinds, int equations,
                     const TurbulenceFreeStream& freeStream);
    virtual ~TurbulenceSolver() = default;
    TurbulenceSolver(const TurbulenceSolver&) = delete;
    TurbulenceSolver& operator=(const TurbulenceSolver&) = delete;

    /// Residuals, Jacobian and eddy viscosity for the given mean flow and its gradients (which
    /// must stay alive until advance). Returns the RMS residual of each equation. The sources
    /// take the 1/d²-weighted gradients: equal weights lose the shear across thin layers on a
    /// curved wall, and with it the models' production there (see Gradients.h).
    std::vector<double> assemble(const std::vector<State>& flow,
                                 const std::vector<StateGradient>& flowGradients);
    /// The implicit update at the mean flow's CFL number, which the turbulence equations take
    /// reduced (see setCflReduction); false when it was not finite (nothing changes).
    bool advance(double cfl);
    /// The turbulence equations' CFL number as a fraction of the mean flow's. The same by
    /// default: with the sources' true slopes on the diagonal the two take Newton-like steps
    /// side by side, and a smaller fraction leaves the thin wake cells, whose time steps the
    /// diffusion across them sets, converging slowest of all.
    void setCflReduction(double reduction) { cflReduction_ = reduction; }
    /// Factors that lengthen each point's local time step, as for the mean flow (see
    /// timeStepScale), each taken at most `largest`; null for none. The vector must outlive
    /// its use.
    void setTimeStepScale(const std::vector<float>* scale, double largest) {
        timeStepScale_ = scale;
        largestTimeStepScale_ = largest;
    }
    /// Takes the mean flow's least-squares operator on the same grid instead of forming its
    /// own (a 3×3 matrix per point). It must stay alive while this solver assembles.
    void shareGradientOperator(const LeastSquaresGradients& operatorOnGrid) {
        leastSquares_ = &operatorOnGrid;
    }

    /// mu_t at every point, zero on walls.
    const std::vector<double>& eddyViscosity() const { return eddyViscosity_; }
    const std::vector<State>& variables() const { return variables_; }
    int equations() const { return equations_; }
    const std::vector<double>& wallDistances() const { return distance_; }

    /// History names of the equations' residuals: "nu", or "k" and "w".
    virtual std::vector<std::string> residualNames() const = 0;
    /// Fields for the volume file.
    virtual std::vector<NamedField> volumeFields() const = 0;

protected:
    /// Sets every point to the free stream and the walls to their values; models call it
    /// at the end of their constructor.
    void initialise();

    /// What a model says about one point off the wall.
    struct PointTerms {
        State diffusivity = State::Zero(); // kinematic, per equation
        /// Taken off the face mean of diffusivity in this point's own row only: the
        /// non-conservative share of a diffusion term, implicit like the rest of it.
        State ownDiffusivity = State::Zero();
        State source = State::Zero();         // per unit volume
        State sourceJacobian = State::Zero(); // -d(source)/d(variable) >= 0, implicit part
    };
    virtual State freeStreamValues() const = 0;
    /// Diffusivity of each equation at a wall point, where the variables hold their wall values.
    virtual State wallDiffusivity() const { return State::Constant(nu_); }
    /// The value held on a wall point; firstLayer is the distance to its nearest point off
    /// the wall.
    virtual State wallValues(double firstLayer) const = 0;
    virtual PointTerms pointTerms(std::size_t i, const State& flow,
                                  const StateGradient& flowGradient, const State& variables,
                                  const StateGradient& gradient) const = 0;
    /// Kinematic eddy viscosity of a point's variables.
    virtual double kinematicEddyViscosity(std::size_t i, const State& variables,
                                          const StateGradient& flowGradient) const = 0;
    /// Whether an equation's variable spans many decades over the field and stays positive, so
    /// that its linear system is solved for each point's change relative to the point's own
    /// value. Without that, the Krylov solve meets its tolerance on the rows with the largest
    /// values alone and leaves the update wherever the variable is small anything up to many
    /// times that value.
    virtual bool solvesForRelativeChange(int) const { return false; }
    /// The smallest value a variable may take after an update, given its old value.
    virtual double floorOf(int equation, double oldValue) const;

    const DualGrid& grid_;
    TurbulenceFreeStream freeStream_;
    double nu_ = 1.0; // laminar kinematic viscosity
    std::vector<double> distance_;

private:
    void updateEddyViscosity();

    std::vector<BoundaryKind> patchKinds_;
    int equations_ = 1;
    double cflReduction_ = 1.0;
    const std::vector<float>* timeStepScale_ = nullptr;
    double largestTimeStepScale_ = 1.0;
    double solvableScale_ = 1.0;
    std::unique_ptr<LeastSquaresGradients> ownLeastSquares_; // unless shared
    const LeastSquaresGradients* leastSquares_ = nullptr;
    std::vector<std::uint8_t> isWall_;
    std::vector<double> firstLayer_;
    std::vector<State> variables_;
    // Per point and per edge only as many values as a model has equations, two at most.
    static constexpr int maxEquations = 2;
    using EdgeValues = Eigen::Matrix<double, maxEquations, 1>;
    using PointValues = EdgeValues;
    std::vector<PointValues> residual_;
    // Only while assembling (the mean flow's linear solve needs the memory next): the
    // gradients and the edge parts of the fluxes.
    std::vector<StateGradient> gradients_;
    std::vector<EdgeValues> edgeFlux_;           // conservative part: row i +, row j -
    std::vector<EdgeValues> edgeNormalGradient_; // for the rows' own diffusivities
    std::vector<PointValues> sourceJacobianTimesVolume_;
    std::vector<PointValues> diagonal_; // transport part of each equation's diagonal, double
    using ScalarMatrix = BasicBlockSparseMatrix<1>;
    std::vector<ScalarMatrix> matrix_; // one per equation
    BasicDiagonalIlu<1> preconditioner_;
    std::vector<double> eddyViscosity_;
    const std::vector<StateGradient>* flowGradients_ = nullptr;
};

} // namespace brisvane::solver
