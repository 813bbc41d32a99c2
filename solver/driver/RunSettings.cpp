#include "solver/driver/RunSettings.h"

#include "solver/driver/SolverError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace brisvane::solver {

namespace {

// Keys this solver reads, or accepts as SU2 keys that change nothing for it.
const std::set<std::string>& knownKeys() {
    static const std::set<std::string> keys{"SOLVER",
                                            "KIND_TURB_MODEL",
                                            "SA_OPTIONS",
                                            "MATH_PROBLEM",
                                            "RESTART_SOL",
                                            "TIME_DOMAIN",
                                            "INC_DENSITY_INIT",
                                            "INC_VELOCITY_INIT",
                                            "INC_DENSITY_MODEL",
                                            "INC_ENERGY_EQUATION",
                                            "INC_TEMPERATURE_INIT",
                                            "INC_NONDIM",
                                            "INC_DENSITY_REF",
                                            "INC_VELOCITY_REF",
                                            "INC_TEMPERATURE_REF",
                                            "MACH_NUMBER",
                                            "AOA",
                                            "SIDESLIP_ANGLE",
                                            "FREESTREAM_PRESSURE",
                                            "FREESTREAM_TEMPERATURE",
                                            "FREESTREAM_OPTION",
                                            "GAS_CONSTANT",
                                            "GAMMA_VALUE",
                                            "FLUID_MODEL",
                                            "VISCOSITY_MODEL",
                                            "MU_CONSTANT",
                                            "MU_REF",
                                            "MU_T_REF",
                                            "SUTHERLAND_CONSTANT",
                                            "REYNOLDS_NUMBER",
                                            "REYNOLDS_LENGTH",
                                            "PRANDTL_LAM",
                                            "PRANDTL_TURB",
                                            "SPECIFIC_HEAT_CP",
                                            "FREESTREAM_NU_FACTOR",
                                            "FREESTREAM_TURBULENCEINTENSITY",
                                            "FREESTREAM_TURB2LAMVISCRATIO",
                                            "REF_DIMENSIONALIZATION",
                                            "SYSTEM_MEASUREMENTS",
                                            "ITER",
                                            "INNER_ITER",
                                            "MESH_FILENAME",
                                            "MESH_FORMAT",
                                            "REF_AREA",
                                            "REF_LENGTH",
                                            "REF_ORIGIN_MOMENT_X",
                                            "REF_ORIGIN_MOMENT_Y",
                                            "REF_ORIGIN_MOMENT_Z",
                                            "MARKER_HEATFLUX",
                                            "MARKER_ISOTHERMAL",
                                            "MARKER_FAR",
                                            "MARKER_SYM",
                                            "MARKER_EULER",
                                            "MARKER_PLOTTING",
                                            "MARKER_MONITORING",
                                            "CONV_FIELD",
                                            "CONV_RESIDUAL_MINVAL",
                                            "CONV_STARTITER",
                                            "CONV_CAUCHY_ELEMS",
                                            "CONV_CAUCHY_EPS",
                                            "CONV_FILENAME",
                                            "TABULAR_FORMAT",
                                            "VOLUME_FILENAME",
                                            "SURFACE_FILENAME",
                                            "OUTPUT_FILES",
                                            "OUTPUT_WRT_FREQ",
                                            "SCREEN_OUTPUT",
                                            "HISTORY_OUTPUT",
                                            "VOLUME_OUTPUT",
                                            "SCREEN_WRT_FREQ_INNER",
                                            "HISTORY_WRT_FREQ_INNER",
                                            "WRT_FORCES_BREAKDOWN",
                                            "RESTART_FILENAME",
                                            "SOLUTION_FILENAME",
                                            "NUM_METHOD_GRAD",
                                            "CFL_NUMBER",
                                            "CFL_ADAPT",
                                            "CFL_ADAPT_PARAM",
                                            "LINEAR_SOLVER",
                                            "LINEAR_SOLVER_PREC",
                                            "LINEAR_SOLVER_ERROR",
                                            "LINEAR_SOLVER_ITER",
                                            "CONV_NUM_METHOD_FLOW",
                                            "MUSCL_FLOW",
                                            "SLOPE_LIMITER_FLOW",
                                            "VENKAT_LIMITER_COEFF",
                                            "TIME_DISCRE_FLOW",
                                            "CONV_NUM_METHOD_TURB",
                                            "MUSCL_TURB",
                                            "SLOPE_LIMITER_TURB",
                                            "TIME_DISCRE_TURB",
                                            "BETA_FACTOR",
                                            "INIT_OPTION",
                                            "ENTROPY_FIX_COEFF",
                                            "JST_SENSOR_COEFF",
                                            "CFL_REDUCTION_TURB",
                                            "NUM_METHOD_GRAD_RECON",
                                            "USE_ACCURATE_FLUX_JACOBIANS"};
    return keys;
}

std::optional<double> toNumber(const std::string& text) {
    double value = 0.0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

class Reader {
public:
    explicit Reader(const ConfigFile& config)
        : config_(config) {}

    bool has(const std::string& key) const { return config_.has(key); }

    std::string text(const std::string& key) const {
        const auto value = config_.value(key);
        if (!value || value->empty())
            throw SolverError("The configuration has no value for " + key + ".");
        return *value;
    }

    std::string word(const std::string& key, const std::string& fallback) const {
        if (!has(key))
            return fallback;
        std::string w = text(key);
        for (char& c : w)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return w;
    }

    double number(const std::string& key) const {
        const std::string value = text(key);
        const auto n = toNumber(value);
        if (!n)
            throw SolverError("The value of " + key + " is not a number: " + value + ".");
        if (!std::isfinite(*n))
            throw SolverError("The value of " + key + " is not finite: " + value + ".");
        return *n;
    }

    double number(const std::string& key, double fallback) const {
        return has(key) ? number(key) : fallback;
    }

    double positive(const std::string& key) const {
        const double n = number(key);
        if (!(n > 0.0))
            throw SolverError("The value of " + key + " must be positive, not " + text(key) + ".");
        return n;
    }

    long integer(const std::string& key) const {
        const double n = number(key);
        if (n != std::floor(n) || std::fabs(n) > 2.0e9)
            throw SolverError("The value of " + key + " is not a whole number: " + text(key) + ".");
        return static_cast<long>(n);
    }

    std::vector<std::string> list(const std::string& key) const {
        if (!has(key))
            return {};
        return ConfigFile::splitList(*config_.value(key));
    }

    [[noreturn]] void unknownValue(const std::string& key, const std::string& value) const {
        throw SolverError("Unknown value " + value + " for " + key + ".");
    }

    template <typename T>
    T choice(const std::string& key, const std::map<std::string, T>& options, T fallback) const {
        if (!has(key))
            return fallback;
        const std::string w = word(key, "");
        const auto it = options.find(w);
        if (it == options.end())
            unknownValue(key, w);
        return it->second;
    }

    void accept(const std::string& key, const std::set<std::string>& values) const {
        if (!has(key))
            return;
        const std::string w = word(key, "");
        if (values.count(w) == 0)
            unknownValue(key, w);
    }

private:
    const ConfigFile& config_;
};

std::string fileName(const Reader& r, const std::string& key, const std::string& fallback,
                     const std::string& extension) {
    std::string name = r.has(key) ? r.text(key) : fallback;
    // SU2 adds the extension itself; tolerate a name that already carries it.
    if (name.size() >= extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        name.erase(name.size() - extension.size());
    if (name.empty() || name.find('/') != std::string::npos)
        throw SolverError("The value of " + key + " must be a plain file name.");
    return name + extension;
}

// One output written over another, or over the mesh, would lose a file without a word.
void checkDistinctFiles(const RunSettings& s) {
    const std::pair<const char*, const std::string*> files[] = {
        {"MESH_FILENAME", &s.meshFile},
        {"CONV_FILENAME", &s.historyFile},
        {"VOLUME_FILENAME", &s.volumeFile},
        {"SURFACE_FILENAME", &s.surfaceFile}};
    // The same file however it is named: "./flow.vtk", its full path, a link to it.
    const auto normal = [](const std::string& name) {
        std::error_code error;
        auto path = std::filesystem::absolute(name, error);
        if (!error)
            path = std::filesystem::weakly_canonical(path, error);
        return error ? std::filesystem::path(name).lexically_normal() : path;
    };
    for (std::size_t i = 0; i < std::size(files); ++i)
        for (std::size_t j = i + 1; j < std::size(files); ++j)
            if (normal(*files[i].second) == normal(*files[j].second))
                throw SolverError(std::string(files[i].first) + " and " + files[j].first +
                                  " name the same file, " + *files[j].second +
                                  ": one would be written over the other.");
}

void readMarkers(const Reader& r, RunSettings& s) {
    auto add = [&](const std::string& key, BoundaryKind kind, bool pairs) {
        const auto items = r.list(key);
        for (std::size_t i = 0; i < items.size(); i += pairs ? 2 : 1) {
            const std::string& name = items[i];
            if (name == "NONE")
                continue;
            if (pairs) {
                if (i + 1 >= items.size())
                    throw SolverError(key + " must list pairs of a marker and a value.");
                const auto value = toNumber(items[i + 1]);
                if (!value || !std::isfinite(*value))
                    throw SolverError("The value for marker " + name + " in " + key +
                                      " is not a number: " + items[i + 1] + ".");
                if (key == "MARKER_HEATFLUX" && *value != 0.0)
                    throw SolverError("Marker " + name +
                                      ": only adiabatic walls (heat flux 0) are solved.");
            }
            if (!s.markers.emplace(name, kind).second)
                throw SolverError("Marker " + name + " has more than one boundary condition.");
        }
    };
    add("MARKER_HEATFLUX", BoundaryKind::NoSlipWall, true);
    add("MARKER_ISOTHERMAL", BoundaryKind::NoSlipWall, true);
    add("MARKER_FAR", BoundaryKind::FarField, false);
    add("MARKER_SYM", BoundaryKind::Symmetry, false);
    add("MARKER_EULER", BoundaryKind::Symmetry, false);

    auto names = [&](const std::string& key) {
        std::vector<std::string> out;
        for (const auto& name : r.list(key)) {
            if (name == "NONE")
                continue;
            const auto it = s.markers.find(name);
            if (it == s.markers.end())
                throw SolverError(key + " names marker " + name +
                                  ", which has no boundary condition.");
            if (it->second != BoundaryKind::NoSlipWall)
                throw SolverError(key + " names marker " + name + ", which is not a wall.");
            out.push_back(name);
        }
        return out;
    };
    s.plotting = names("MARKER_PLOTTING");
    s.monitoring = names("MARKER_MONITORING");
}

void readConvergence(const Reader& r, RunSettings& s) {
    static const std::set<std::string> fields{
        "RMS_PRESSURE", "RMS_VELOCITY-X", "RMS_VELOCITY-Y", "RMS_VELOCITY-Z", "DRAG",
        "LIFT",         "SIDEFORCE",      "MOMENT_X",       "MOMENT_Y",       "MOMENT_Z",
        "FORCE_X",      "FORCE_Y",        "FORCE_Z"};
    if (r.has("CONV_FIELD")) {
        s.convergence.fields.clear();
        for (auto item : r.list("CONV_FIELD")) {
            for (char& c : item)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            if (fields.count(item) == 0)
                r.unknownValue("CONV_FIELD", item);
            s.convergence.fields.push_back(item);
        }
    }
    s.convergence.residualMinLog10 = r.number("CONV_RESIDUAL_MINVAL", -8.0);
    s.convergence.startIteration = static_cast<int>(
        r.has("CONV_STARTITER") ? r.integer("CONV_STARTITER") : s.convergence.startIteration);
    if (r.has("CONV_CAUCHY_ELEMS")) {
        const long n = r.integer("CONV_CAUCHY_ELEMS");
        if (n < 1)
            throw SolverError("CONV_CAUCHY_ELEMS must be at least 1.");
        s.convergence.cauchyElements = static_cast<int>(n);
    }
    if (r.has("CONV_CAUCHY_EPS"))
        s.convergence.cauchyEpsilon = r.positive("CONV_CAUCHY_EPS");
}

void readNumerics(const Reader& r, RunSettings& s) {
    NumericsSettings& n = s.numerics;
    const bool compressible =
        s.equations == FlowEquations::NavierStokes || s.equations == FlowEquations::Rans;
    r.accept("CONV_NUM_METHOD_FLOW",
             compressible ? std::set<std::string>{"ROE"} : std::set<std::string>{"FDS"});
    n.muscl = r.choice<bool>("MUSCL_FLOW", {{"YES", true}, {"NO", false}}, n.muscl);
    n.limiter = r.choice<SlopeLimiter>("SLOPE_LIMITER_FLOW",
                                       {{"NONE", SlopeLimiter::None},
                                        {"VENKATAKRISHNAN", SlopeLimiter::Venkatakrishnan},
                                        {"VAN_ALBADA_EDGE", SlopeLimiter::VanAlbadaEdge}},
                                       n.limiter);
    if (compressible && n.limiter == SlopeLimiter::VanAlbadaEdge)
        throw SolverError("SLOPE_LIMITER_FLOW= VAN_ALBADA_EDGE is available for incompressible "
                          "runs only.");
    if (r.has("VENKAT_LIMITER_COEFF"))
        n.venkatakrishnanCoefficient = r.positive("VENKAT_LIMITER_COEFF");
    r.accept("TIME_DISCRE_FLOW", {"EULER_IMPLICIT"});
    // Viscous fluxes and the turbulence models need the weighted gradients in thin layers; a run
    // that asked for others must not silently get them.
    if (r.has("NUM_METHOD_GRAD") && r.text("NUM_METHOD_GRAD") == "GREEN_GAUSS")
        throw SolverError("NUM_METHOD_GRAD= GREEN_GAUSS is not available: viscous fluxes and "
                          "turbulence models use WEIGHTED_LEAST_SQUARES. Green-Gauss face values "
                          "are set with NUM_METHOD_GRAD_RECON= GREEN_GAUSS.");
    r.accept("NUM_METHOD_GRAD", {"WEIGHTED_LEAST_SQUARES"});
    n.reconstruction = r.choice<ReconstructionGradients>(
        "NUM_METHOD_GRAD_RECON",
        {{"WEIGHTED_LEAST_SQUARES", ReconstructionGradients::WeightedLeastSquares},
         {"LEAST_SQUARES", ReconstructionGradients::LeastSquares},
         {"GREEN_GAUSS", ReconstructionGradients::GreenGauss}},
        n.reconstruction);
    r.accept("LINEAR_SOLVER", {"FGMRES", "GMRES", "RESTARTED_FGMRES"});
    r.accept("LINEAR_SOLVER_PREC", {"ILU", "LU_SGS", "JACOBI"});
    if (r.has("CFL_NUMBER"))
        n.cflInitial = r.positive("CFL_NUMBER");
    const bool adapt = r.choice<bool>("CFL_ADAPT", {{"YES", true}, {"NO", false}}, true);
    if (r.has("CFL_ADAPT_PARAM")) {
        // SU2's order: (factor down, factor up, CFL min, CFL max).
        const auto items = r.list("CFL_ADAPT_PARAM");
        std::vector<double> values;
        for (const auto& item : items) {
            const auto v = toNumber(item);
            if (!v || !std::isfinite(*v) || *v <= 0.0)
                throw SolverError(
                    "CFL_ADAPT_PARAM holds a value that is not a positive number: " + item + ".");
            values.push_back(*v);
        }
        if (values.size() < 4)
            throw SolverError("CFL_ADAPT_PARAM needs four values: (down, up, min, max).");
        n.cflShrink = std::min(values[0], 1.0);
        n.cflGrowth = std::max(values[1], 1.0);
        n.cflMin = values[2];
        n.cflMax = std::max(values[3], values[2]);
    }
    if (!adapt) {
        // A fixed CFL number: no cut when the residuals jump, and only a return to it after a
        // step that had to be retried lower.
        n.cflShrink = 1.0;
        n.cflGrowth = 2.0;
        n.cflMax = n.cflInitial;
    }
    n.cflInitial = std::clamp(n.cflInitial, n.cflMin, std::max(n.cflMax, n.cflMin));
    if (r.has("LINEAR_SOLVER_ITER")) {
        const long it = r.integer("LINEAR_SOLVER_ITER");
        if (it < 1)
            throw SolverError("LINEAR_SOLVER_ITER must be at least 1.");
        n.linearIterations = static_cast<int>(std::min(it, 500L));
    }
    if (r.has("LINEAR_SOLVER_ERROR"))
        n.linearTolerance = r.positive("LINEAR_SOLVER_ERROR");
    if (r.has("BETA_FACTOR"))
        n.betaFactor = r.positive("BETA_FACTOR");
    if (r.has("CFL_REDUCTION_TURB"))
        n.turbulenceCflReduction = r.positive("CFL_REDUCTION_TURB");
}

} // namespace

RunSettings readRunSettings(const ConfigFile& config) {
    const Reader r(config);
    RunSettings s;

    for (const auto& key : config.keys())
        if (knownKeys().count(key) == 0)
            s.warnings.push_back("Warning: unknown configuration key " + key + " is ignored.");

    s.equations =
        r.choice<FlowEquations>("SOLVER",
                                {{"INC_NAVIER_STOKES", FlowEquations::IncompressibleNavierStokes},
                                 {"INC_RANS", FlowEquations::IncompressibleRans},
                                 {"NAVIER_STOKES", FlowEquations::NavierStokes},
                                 {"RANS", FlowEquations::Rans}},
                                FlowEquations::IncompressibleNavierStokes);
    if (!r.has("SOLVER"))
        throw SolverError("The configuration has no value for SOLVER.");
    s.turbulence = r.choice<TurbulenceModel>("KIND_TURB_MODEL",
                                             {{"NONE", TurbulenceModel::None},
                                              {"SA", TurbulenceModel::SpalartAllmaras},
                                              {"SST", TurbulenceModel::Sst}},
                                             TurbulenceModel::None);
    const bool rans =
        s.equations == FlowEquations::IncompressibleRans || s.equations == FlowEquations::Rans;
    if (rans && s.turbulence == TurbulenceModel::None)
        throw SolverError("SOLVER= " + r.word("SOLVER", "") +
                          " needs a turbulence model in KIND_TURB_MODEL.");
    if (!rans && s.turbulence != TurbulenceModel::None)
        throw SolverError("KIND_TURB_MODEL= " + r.word("KIND_TURB_MODEL", "") +
                          " needs SOLVER= INC_RANS or RANS.");
    for (auto item : r.list("SA_OPTIONS")) {
        for (char& c : item)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        if (item == "ROTATION")
            s.saRotation = true;
        else if (item == "BCM")
            s.saTransition = true;
        else if (item != "NONE")
            r.unknownValue("SA_OPTIONS", item);
    }
    if ((s.saRotation || s.saTransition) && s.turbulence != TurbulenceModel::SpalartAllmaras)
        throw SolverError("SA_OPTIONS needs KIND_TURB_MODEL= SA.");
    if (r.has("FREESTREAM_NU_FACTOR"))
        s.saViscosityRatio = r.positive("FREESTREAM_NU_FACTOR");
    if (r.has("FREESTREAM_TURBULENCEINTENSITY"))
        s.turbulenceIntensity = r.positive("FREESTREAM_TURBULENCEINTENSITY");
    if (r.has("FREESTREAM_TURB2LAMVISCRATIO"))
        s.turbulentViscosityRatio = r.positive("FREESTREAM_TURB2LAMVISCRATIO");

    r.accept("MATH_PROBLEM", {"DIRECT"});
    r.accept("RESTART_SOL", {"NO"});
    r.accept("TIME_DOMAIN", {"NO"});
    r.accept("MESH_FORMAT", {"SU2"});
    r.accept("TABULAR_FORMAT", {"CSV"});
    r.accept("INC_DENSITY_MODEL", {"CONSTANT"});
    r.accept("INC_ENERGY_EQUATION", {"NO"});
    r.accept("FLUID_MODEL", {"STANDARD_AIR", "IDEAL_GAS", "CONSTANT_DENSITY"});
    r.accept("REF_DIMENSIONALIZATION", {"DIMENSIONAL"});
    r.accept("SYSTEM_MEASUREMENTS", {"SI"});
    for (const auto& item : r.list("OUTPUT_FILES")) {
        static const std::set<std::string> outputs{"RESTART",
                                                   "RESTART_ASCII",
                                                   "PARAVIEW",
                                                   "PARAVIEW_ASCII",
                                                   "SURFACE_CSV",
                                                   "SURFACE_PARAVIEW",
                                                   "SURFACE_PARAVIEW_ASCII",
                                                   "PARAVIEW_LEGACY",
                                                   "SURFACE_PARAVIEW_LEGACY",
                                                   "NONE"};
        if (outputs.count(item) == 0)
            r.unknownValue("OUTPUT_FILES", item);
    }

    const bool compressible = !(s.equations == FlowEquations::IncompressibleNavierStokes ||
                                s.equations == FlowEquations::IncompressibleRans);
    if (compressible) {
        s.machNumber = r.positive("MACH_NUMBER");
        s.freeStreamPressure = r.positive("FREESTREAM_PRESSURE");
        s.freeStreamTemperature = r.positive("FREESTREAM_TEMPERATURE");
        const double gasConstant = r.has("GAS_CONSTANT") ? r.positive("GAS_CONSTANT") : 287.058;
        const double gamma = r.has("GAMMA_VALUE") ? r.positive("GAMMA_VALUE") : 1.4;
        if (!(gamma > 1.0))
            throw SolverError("GAMMA_VALUE must be greater than 1.");
        s.gasConstant = gasConstant;
        s.gamma = gamma;
        s.density = s.freeStreamPressure / (gasConstant * s.freeStreamTemperature);
        const double speed =
            s.machNumber * std::sqrt(gamma * gasConstant * s.freeStreamTemperature);
        const double pi = 3.14159265358979323846;
        const double alpha = r.number("AOA", 0.0) * pi / 180.0;
        const double beta = r.number("SIDESLIP_ANGLE", 0.0) * pi / 180.0;
        s.velocity = {speed * std::cos(alpha) * std::cos(beta), speed * std::sin(beta),
                      speed * std::sin(alpha) * std::cos(beta)};
    } else {
        // Not used by the incompressible equations, but a bad value is still a bad input.
        for (const char* key : {"MACH_NUMBER", "FREESTREAM_PRESSURE", "FREESTREAM_TEMPERATURE"})
            if (r.has(key))
                r.positive(key);
        s.density = r.positive("INC_DENSITY_INIT");
        const auto items = r.list("INC_VELOCITY_INIT");
        if (!r.has("INC_VELOCITY_INIT"))
            throw SolverError("The configuration has no value for INC_VELOCITY_INIT.");
        if (items.size() != 3)
            throw SolverError("INC_VELOCITY_INIT needs three components.");
        for (int i = 0; i < 3; ++i) {
            const auto v = toNumber(items[static_cast<std::size_t>(i)]);
            if (!v)
                throw SolverError("INC_VELOCITY_INIT holds a value that is not a number: " +
                                  items[static_cast<std::size_t>(i)] + ".");
            if (!std::isfinite(*v))
                throw SolverError("INC_VELOCITY_INIT holds a value that is not finite: " +
                                  items[static_cast<std::size_t>(i)] + ".");
            s.velocity[static_cast<std::size_t>(i)] = *v;
        }
        if (!(length(s.velocity) > 0.0))
            throw SolverError("The free-stream speed from INC_VELOCITY_INIT must be positive.");
    }

    const std::string viscosityModel = r.word("VISCOSITY_MODEL", "CONSTANT_VISCOSITY");
    if (viscosityModel == "CONSTANT_VISCOSITY") {
        s.viscosity = r.positive("MU_CONSTANT");
    } else if (viscosityModel == "SUTHERLAND") {
        if (!compressible)
            throw SolverError("VISCOSITY_MODEL= SUTHERLAND needs the energy equation, which the "
                              "incompressible solver does not solve.");
        s.viscosity = r.has("MU_REF") ? r.positive("MU_REF") : 1.716e-5;
        s.sutherland = true;
        if (r.has("MU_T_REF"))
            s.sutherlandTemperature = r.positive("MU_T_REF");
        if (r.has("SUTHERLAND_CONSTANT"))
            s.sutherlandConstant = r.positive("SUTHERLAND_CONSTANT");
    } else {
        r.unknownValue("VISCOSITY_MODEL", viscosityModel);
    }

    if (r.has("PRANDTL_LAM"))
        s.prandtl = r.positive("PRANDTL_LAM");
    if (r.has("PRANDTL_TURB"))
        s.turbulentPrandtl = r.positive("PRANDTL_TURB");

    const long iterations = r.has("ITER") ? r.integer("ITER") : r.integer("INNER_ITER");
    if (iterations < 1)
        throw SolverError("ITER must be at least 1, not " + std::to_string(iterations) + ".");
    s.iterations = static_cast<int>(iterations);
    s.meshFile = r.text("MESH_FILENAME");

    // SU2 reads REF_AREA= 0 as "work the area out from the body"; this solver does not, and a
    // made-up area would give coefficients off by any factor, reported as a success.
    if (r.has("REF_AREA") && r.number("REF_AREA") == 0.0)
        throw SolverError("REF_AREA= 0 asks for a reference area worked out by the solver, which "
                          "this solver does not do: give the area in m².");
    s.refArea = r.has("REF_AREA") ? r.positive("REF_AREA") : 1.0;
    s.refLength = r.has("REF_LENGTH") ? r.positive("REF_LENGTH") : 1.0;
    s.momentOrigin = {r.number("REF_ORIGIN_MOMENT_X", 0.0), r.number("REF_ORIGIN_MOMENT_Y", 0.0),
                      r.number("REF_ORIGIN_MOMENT_Z", 0.0)};

    readMarkers(r, s);
    if (s.markers.empty())
        throw SolverError("The configuration names no boundary markers.");
    readConvergence(r, s);
    readNumerics(r, s);

    s.historyFile = fileName(r, "CONV_FILENAME", "history", ".csv");
    s.volumeFile = fileName(r, "VOLUME_FILENAME", "flow", ".vtk");
    s.surfaceFile = fileName(r, "SURFACE_FILENAME", "surface_flow", ".vtk");
    checkDistinctFiles(s);
    return s;
}

std::string describeEquations(const RunSettings& s) {
    const std::string turbulence = s.turbulence == TurbulenceModel::SpalartAllmaras
                                       ? std::string("SA") +
                                             (s.saRotation ? ", rotation correction" : "") +
                                             (s.saTransition ? ", BCM transition" : "")
                                       : std::string("SST");
    switch (s.equations) {
    case FlowEquations::IncompressibleNavierStokes:
        return "incompressible Navier–Stokes (laminar)";
    case FlowEquations::IncompressibleRans:
        return "incompressible RANS (" + turbulence + ")";
    case FlowEquations::NavierStokes:
        return "compressible Navier–Stokes (laminar)";
    case FlowEquations::Rans:
        return "compressible RANS (" + turbulence + ")";
    }
    return {};
}

} // namespace brisvane::solver
