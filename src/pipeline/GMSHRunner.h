#pragma once

#include "core/geometry/CurvatureSizing.h"
#include "core/geometry/TriangleMesh.h"
#include "core/models/LogStore.h"
#include "pipeline/MeshQuality.h"
#include "pipeline/SU2Output.h"
#include "pipeline/WallLayers.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace brisvane {

/// Meshes the space between a body (in the solver's frame, Z up) and a far-field box around it
/// with the installation's gmsh and geometry script, into "mesh.su2" of the run folder. The
/// script remeshes the body's surface, finer where it curves as "body_sizes.grid" beside it says
/// (measured here on the body's facets); where gmsh cannot do that for a body, a second run
/// meshes the volume on the body's own facets, when the installation has that script.
class GMSHRunner {
public:
    /// Box and mesh sizes in the body's length unit.
    struct FarField {
        Vec3f boxMin{};
        Vec3f boxMax{};
        float upstreamPad = 0;
        float downstreamPad = 0;
        float lateralPad = 0;
        float lcMin = 0;
        float lcMax = 0;
        friend bool operator==(const FarField&, const FarField&) = default;
    };

    struct Output {
        std::filesystem::path meshURL;
        /// Absent when the mesh file's header cannot be read.
        std::optional<SU2Output::MeshHeader> header;
        /// Absent when the mesh file holds no readable tetrahedra.
        std::optional<MeshQuality> quality;
        /// 1 when the remeshed surface served, 2 when the body's own facets did.
        int attempt = 1;
    };

    /// Bodies of more facets than this reach gmsh simplified to about `simplifiedFacets`, each
    /// point within lcMin / `simplificationPerCell` of the body.
    static constexpr std::size_t simplifiedAbove = 200'000;
    static constexpr std::size_t simplifiedFacets = 100'000;
    static constexpr float simplificationPerCell = 250;
    /// Where the body curves, `cellsPerTurn` cells around a full turn (by the way the surface
    /// faces the flow, +X), down to lcMin / `finestCurvatureCell`, measured across edges under
    /// `sharpEdgeDegrees` (the script's patches split at sharper ones), growing by
    /// `curvatureGradation` per unit of distance, on grids of at most `curvatureGridNodes` nodes.
    static constexpr CurvatureSizing::CellsPerTurn cellsPerTurn{28, 12, 6};
    static constexpr float finestCurvatureCell = 100;
    static constexpr float sharpEdgeDegrees = 40;
    /// The sharp edges reach the script in pieces of at most this many lcMin.
    static constexpr float sharpEdgePiece = 0.25f;
    static constexpr float curvatureGradation = 0.5f;
    static constexpr std::size_t curvatureGridNodes = 2'000'000;
    static constexpr float fineGridSizes = 4;
    /// The curvature sizes ask for at most about this many cells around the body; a CAD part's
    /// many small fillets and holes, each sized for its own curvature, would otherwise ask for
    /// millions that a flow around the whole part has no use for (and the solver no memory).
    static constexpr double curvatureCells = 600'000;
    /// The second run's facets, and the first run's where the body curves, are evened to the
    /// cells' sizes first, each point within lcMin / `facetsPerCell` of the body, none shorter
    /// than lcMin / `shortestEvenedEdge` where an edge must stay, at most `evenedGrowth` times as
    /// many as the body has or `evenedFacetsAtLeast`: a CAD body's many small features would
    /// otherwise ask for four times its facets and cells, for no better cell.
    static constexpr float facetsPerCell = 50;
    static constexpr float shortestEvenedEdge = 25;
    static constexpr std::size_t evenedGrowth = 2;
    static constexpr std::size_t evenedFacetsAtLeast = 20'000;
    /// The first run reads the facets evened too where that leaves fewer, with no facets under
    /// lcMin / `remeshingFinestFacet` around a short edge that must stay: gmsh remeshes them, and
    /// finer ones cost its parametrization seconds.
    static constexpr float remeshingFinestFacet = 5;
    /// gmsh flattens the remeshed surface in patches of at most `patchFacets` facets; a retry
    /// on the body's own facets gets `wholePatches`, gmsh's own bound, as it had before: which
    /// small patch fails depends on where the cuts fall.
    static constexpr std::size_t patchFacets = 1000;
    static constexpr std::size_t wholePatches = 250'000;
    /// The flow the near-wall layers are sized for.
    struct FreeStream {
        double speed = 0;   ///< m/s
        double density = 0; ///< kg/m³
    };

    /// `installRoot` holds libexec/brisvane/gmsh and share/brisvane/su2/templates. Each gmsh
    /// run is stopped after `timeBound` seconds, by default after `timeBoundSeconds`. Without a
    /// free stream the volume mesh starts at the wall, with no layers.
    explicit GMSHRunner(std::filesystem::path installRoot,
                        std::optional<double> timeBound = std::nullopt,
                        std::optional<FreeStream> freeStream = std::nullopt);

    /// Throws GMSHError, std::system_error or std::filesystem::filesystem_error for file and
    /// launch failures, and Cancelled when `stop` is requested before or while gmsh runs.
    /// Logs its steps and gmsh's output to `log`, waiting for each line.
    Output makeMesh(const TriangleMesh& solverMesh, const std::filesystem::path& runFolder,
                    LogStore& log, std::stop_token stop = {}) const;

    /// The box: 5 body lengths upstream and 15 downstream, but at least 2.5 and 5 cross-flow
    /// extents, so that a body thin along the flow still has room in front and behind; at the
    /// sides the larger of 2.5 cross-flow extents and 4 lengths; cell sizes from 5 % of the
    /// largest extent to all of it.
    static FarField farField(const Vec3f& boundingMin, const Vec3f& boundingMax);

    /// How long one gmsh run of a body with this many facets may take before it is stopped: the
    /// last run gets more time than a first run that another can follow.
    static double timeBoundSeconds(std::size_t facets, bool lastRun = true);

    /// The geometry script with its placeholders filled: the box and sizes with "%.6f", the
    /// layers and the patches' facets in their shortest exact form, all in the C locale.
    static std::string fillTemplate(std::string_view templateText, const FarField& farField,
                                    const WallLayers& layers = {},
                                    std::size_t patchFacets = GMSHRunner::patchFacets);

    /// The layers for `body` in `freeStream` inside `farField`, with the reason there are none
    /// when the body cannot have them (empty otherwise).
    static std::pair<WallLayers, std::string>
    layersFor(const TriangleMesh& body, const FarField& farField, const FreeStream& freeStream);

    /// The cell size the curvature of `body` (the body's facets, welded) asks for at each of its
    /// vertices, for a flow along +X, from lcMin / `finestCurvatureCell` to lcMin.
    static std::vector<float> curvatureSizes(const WeldedMesh& body, const FarField& farField);
    /// Those sizes spread on the two grids the geometry script reads, growing away from the body
    /// up to lcMin: `coarse` around every curved part, none of its sizes under
    /// `fineGridSizes` times the finest, and `fine` around the parts that ask for less, its
    /// nodes close enough to follow a thin leading edge that the coarse nodes would smear over
    /// their spacing. Either has no values when nothing asks for less than it holds.
    struct CurvatureGrids {
        CurvatureSizing::SizeGrid coarse;
        CurvatureSizing::SizeGrid fine;
        /// The size the script's cell sizes take from the grids at `point`: `beyond` outside both.
        float at(const Vec3f& point, float beyond) const;
    };
    static CurvatureGrids curvatureGrids(const WeldedMesh& body, const std::vector<float>& sizes,
                                         const FarField& farField);
    /// About how many cells the grids ask for where they are finer than lcMin.
    static double cellsAsked(const CurvatureGrids& grids, const FarField& farField);
    /// Raises `sizes` to the floor under which their grids ask for at most `curvatureCells`
    /// cells, and spreads `grids` from them again; returns that floor, 0 when none was needed.
    static float holdToCellBudget(const WeldedMesh& body, std::vector<float>& sizes,
                                  CurvatureGrids& grids, const FarField& farField);

    /// The body's edges sharper than `sharpEdgeDegrees` (trailing edges, tips, rims) as lines
    /// of the geometry script, in pieces no longer than `longest`, listed in `bodyEdges[]`: the
    /// script refines along them, and not along the other borders of its patches, which are only
    /// cuts for gmsh's flattening.
    static std::string sharpEdgesScript(const TriangleMesh& body, float longest);

    /// Where the geometry script lies under the installation root.
    static std::filesystem::path templatePath(const std::filesystem::path& installRoot);
    /// Where the second run's script lies: the volume meshed on the body's own facets.
    static std::filesystem::path facetsTemplatePath(const std::filesystem::path& installRoot);

private:
    std::filesystem::path installRoot_;
    std::optional<double> timeBound_;
    std::optional<FreeStream> freeStream_;
};

} // namespace brisvane
