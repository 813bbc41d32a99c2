#include "pipeline/GMSHRunner.h"

#include "core/fields/Cancelled.h"
#include "core/geometry/CurvatureSizing.h"
#include "core/geometry/FeatureEdges.h"
#include "core/geometry/SurfaceSimplification.h"
#include "core/models/FixedFormat.h"
#include "pipeline/BundledTool.h"
#include "pipeline/GMSHError.h"
#include "pipeline/LineForwarder.h"
#include "pipeline/LogFromWorker.h"
#include "pipeline/ManagedProcess.h"
#include "pipeline/MeshFileCheck.h"
#include "pipeline/SU2ConfigTemplate.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace brisvane {

namespace {

using Level = LogStore::Level;

// max(a, b) as "b if a <= b, else a".
float maxOf(float a, float b) {
    return a <= b ? b : a;
}

QString fixed(float value, int decimals) {
    return QString::fromStdString(formatFixed(double(value), decimals));
}

// A geometry script is a few kilobytes; anything past this is not one.
constexpr qint64 templateSizeLimit = 4 << 20;

std::string readTemplate(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "Could not read " + path.string() + ": " +
                                    file.errorString().toStdString());
    QByteArray bytes = file.read(templateSizeLimit + 1);
    if (bytes.size() > templateSizeLimit)
        throw std::system_error(std::make_error_code(std::errc::file_too_large),
                                "Could not read " + path.string());
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                                "Could not read " + path.string() + " as UTF-8 text");
    return text.toStdString();
}

void writeAtomically(const std::filesystem::path& path, const std::string& text) {
    QSaveFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "Could not write " + path.string() + ": " +
                                    file.errorString().toStdString());
}

// The shortest text that reads back as the same double, whatever the locale.
std::string exact(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// The grid in the mesher's binary form: origin, spacing per axis (doubles), node counts (32-bit
// integers), then one double per node, z varying fastest.
std::string gridFile(const CurvatureSizing::SizeGrid& grid) {
    std::string bytes;
    auto put = [&bytes](const auto value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    for (int a = 0; a < 3; ++a)
        put(double(grid.origin[a]));
    for (int a = 0; a < 3; ++a)
        put(double(grid.spacing));
    for (int a = 0; a < 3; ++a)
        put(std::int32_t(grid.counts[a]));
    bytes.reserve(bytes.size() + 8 * grid.values.size());
    for (const float value : grid.values)
        put(double(value));
    return bytes;
}

QString layersLine(const WallLayers& layers) {
    return u"Near-wall layers: "_qs + QString::number(layers.count) + u" \u00B7 first "_qs +
           QString::number(std::abs(layers.firstHeight), 'g', 3) + u" m \u00B7 growth "_qs +
           fixed(float(layers.growth), 2) + u" \u00B7 "_qs +
           QString::fromStdString(formatFixed(layers.thickness(), 4)) + u" m thick"_qs;
}

// Whether a curved part of the body has facets many cells long (a leading edge of span-long
// facets): gmsh's flattening of such a patch is too coarse for the cells asked there, and its
// surface mesher gives up on it.
constexpr float longFacetCells = 8;

bool longFacetsWhereCurved(const WeldedMesh& body, const std::vector<float>& sizes, float ceiling) {
    const auto& p = body.positions;
    for (std::size_t i = 0; i + 2 < body.indices.size(); i += 3) {
        const std::uint32_t a = body.indices[i], b = body.indices[i + 1], c = body.indices[i + 2];
        const float size = std::min({sizes[a], sizes[b], sizes[c]});
        if (size < ceiling && std::max({length(p[b] - p[a]), length(p[c] - p[b]),
                                        length(p[a] - p[c])}) > longFacetCells * size)
            return true;
    }
    return false;
}

} // namespace

GMSHRunner::GMSHRunner(std::filesystem::path installRoot, std::optional<double> timeBound,
                       std::optional<FreeStream> freeStream)
    : installRoot_(std::move(installRoot))
    , timeBound_(timeBound)
    , freeStream_(freeStream) {}

std::pair<WallLayers, std::string> GMSHRunner::layersFor(const TriangleMesh& body,
                                                         const FarField& farField,
                                                         const FreeStream& freeStream) {
    const Vec3f e = body.boundingMax() - body.boundingMin();
    // Thicker layers fold where a thin leading edge, finely meshed for its curvature, meets a
    // flat tip: a tenth of the wall's cells is what the sample wing takes.
    WallLayers layers = WallLayerSizing::forFlow(freeStream.speed, freeStream.density,
                                                 WallLayerSizing::airViscosity, double(e.x),
                                                 0.1 * double(farField.lcMin));
    if (layers.count == 0)
        return {layers, "no boundary layer at this speed and size"};
    std::string refusal = WallLayerSizing::refusal(body);
    if (!refusal.empty())
        return {WallLayers{}, refusal};
    if (body.enclosedVolume() < 0)
        layers.firstHeight = -layers.firstHeight;
    return {layers, {}};
}

std::vector<float> GMSHRunner::curvatureSizes(const WeldedMesh& body, const FarField& farField) {
    return CurvatureSizing::vertexSizes(body, cellsPerTurn, sharpEdgeDegrees,
                                        farField.lcMin / finestCurvatureCell, farField.lcMin,
                                        {1, 0, 0});
}

GMSHRunner::CurvatureGrids GMSHRunner::curvatureGrids(const WeldedMesh& body,
                                                      const std::vector<float>& sizes,
                                                      const FarField& farField) {
    float finest = farField.lcMin;
    for (const float size : sizes)
        finest = std::min(finest, size);
    const float fineCeiling = std::min(farField.lcMin, fineGridSizes * finest);
    std::vector<float> coarser = sizes;
    for (float& size : coarser)
        size = std::max(size, fineCeiling);
    // Each grid takes a few tenths of a second on a CAD body, and neither needs the other.
    std::future<CurvatureSizing::SizeGrid> fine = std::async(std::launch::async, [&] {
        return CurvatureSizing::spread(body.positions, sizes, fineCeiling, farField.lcMax,
                                       curvatureGradation, curvatureGridNodes, body.indices);
    });
    CurvatureGrids grids;
    grids.coarse = CurvatureSizing::spread(body.positions, coarser, farField.lcMin, farField.lcMax,
                                           curvatureGradation, curvatureGridNodes, body.indices);
    grids.fine = fine.get();
    return grids;
}

double GMSHRunner::cellsAsked(const CurvatureGrids& grids, const FarField& farField) {
    const CurvatureSizing::SizeGrid* both[] = {&grids.coarse, &grids.fine};
    return CurvatureSizing::cellsAsked(both, farField.lcMin);
}

float GMSHRunner::holdToCellBudget(const WeldedMesh& body, std::vector<float>& sizes,
                                   CurvatureGrids& grids, const FarField& farField) {
    float held = 0;
    // Spread again from the held sizes, the grids ask for other cells than the estimate:
    // fewer where the finest sizes no longer fill a whole spacing of nodes, more where a wider
    // fine grid gets coarser nodes.
    for (int round = 0; round < 3; ++round) {
        const CurvatureSizing::SizeGrid* both[] = {&grids.coarse, &grids.fine};
        const float floor = CurvatureSizing::budgetFloor(both, farField.lcMin, curvatureCells);
        if (!(floor > held))
            break;
        held = floor;
        for (float& size : sizes)
            size = std::max(size, held);
        grids = curvatureGrids(body, sizes, farField);
    }
    return held;
}

float GMSHRunner::CurvatureGrids::at(const Vec3f& point, float beyond) const {
    float size = beyond;
    if (coarse.covers(point))
        size = coarse.interpolated(point);
    if (fine.covers(point))
        size = std::min(size, fine.interpolated(point));
    return size;
}

std::filesystem::path GMSHRunner::templatePath(const std::filesystem::path& installRoot) {
    return installRoot / "share/brisvane/su2/templates/stl_external_aero.geo";
}

GMSHRunner::FarField GMSHRunner::farField(const Vec3f& boundingMin, const Vec3f& boundingMax) {
    const float tiny = 1e-6f;
    const Vec3f e = boundingMax - boundingMin;
    float lateral = maxOf(e.y, e.z);
    if (lateral <= tiny)
        lateral = tiny;
    const float largest = maxOf(maxOf(e.x, e.y), e.z);
    const float c = e.x <= tiny ? tiny : e.x;
    // How wide the body stands against the flow: a plate facing it is short along it, a wing
    // along its span is not (its thickness counts).
    const float across = e.y <= e.z ? e.y : e.z;
    FarField f;
    // A body as wide across the flow as it is long gets the room a cube of that size gets. At
    // 2.5 widths in front of a block facing the flow, the far field let the total pressure rise
    // by 0.09 of the dynamic pressure on the way in: the stagnation pressure read 1.10 and the
    // drag 7 % too high.
    f.upstreamPad = maxOf(maxOf(5.0f * c, 2.5f * lateral), 5.0f * across);
    f.downstreamPad = maxOf(maxOf(15.0f * c, 5.0f * lateral), 15.0f * across);
    f.lateralPad = maxOf(maxOf(2.5f * lateral, 4.0f * c), 4.0f * across);
    f.lcMin = maxOf(0.05f * largest, 0.001f);
    f.lcMax = largest;
    f.boxMin = {boundingMin.x - f.upstreamPad, boundingMin.y - f.lateralPad,
                boundingMin.z - f.lateralPad};
    f.boxMax = {boundingMax.x + f.downstreamPad, boundingMax.y + f.lateralPad,
                boundingMax.z + f.lateralPad};
    return f;
}

double GMSHRunner::timeBoundSeconds(std::size_t facets, bool lastRun) {
    // Three minutes cover a small body on a busy machine; large bodies get time in proportion,
    // a million facets about 13 minutes. A small body's remeshing that takes more than a minute
    // is stuck (on a thin part's rim, typically), and the second run does better; a large body
    // must not go to the second run, which would keep its million facets, for want of time.
    return (lastRun ? 180.0 : 60.0) + 6e-4 * double(facets);
}

std::string GMSHRunner::sharpEdgesScript(const TriangleMesh& body, float longest) {
    const FeatureEdges edges = FeatureEdges::extract(body.welded(), sharpEdgeDegrees);
    const std::vector<Vec3f>& ends = edges.positions();
    // Tags well clear of the body's and the box's entities.
    constexpr long first = 2000001;
    long point = first, line = first;
    std::string text;
    const auto put = [&text, &point](const Vec3f& p) {
        text += "Point(" + std::to_string(point) + ") = {" + exact(double(p.x)) + ", " +
                exact(double(p.y)) + ", " + exact(double(p.z)) + "};\n";
        return point++;
    };
    for (std::size_t e = 0; e + 1 < ends.size(); e += 2) {
        const Vec3f a = ends[e], b = ends[e + 1];
        const float span = length(b - a);
        if (!(span > 0) || !isFinite(a) || !isFinite(b))
            continue;
        const int pieces =
            longest > 0 ? int(std::clamp(std::ceil(span / longest), 1.0f, 1000.0f)) : 1;
        long previous = put(a);
        for (int i = 1; i <= pieces; ++i) {
            const long next = put(a + (float(i) / float(pieces)) * (b - a));
            text += "Line(" + std::to_string(line++) + ") = {" + std::to_string(previous) + ", " +
                    std::to_string(next) + "};\n";
            previous = next;
        }
    }
    if (line == first)
        return "bodyEdges[] = {};\n";
    // Lines of the size field alone: two nodes each, and in no volume.
    return text + "bodyEdges[] = {" + std::to_string(first) + ":" + std::to_string(line - 1) +
           "};\nTransfinite Curve{bodyEdges[]} = 2;\n";
}

std::filesystem::path GMSHRunner::facetsTemplatePath(const std::filesystem::path& installRoot) {
    return installRoot / "share/brisvane/su2/templates/stl_external_aero_facets.geo";
}

std::string GMSHRunner::fillTemplate(std::string_view templateText, const FarField& f,
                                     const WallLayers& layers, std::size_t patchFacets) {
    auto number = [](float value) {
        return formatFixed(double(value), 6);
    };
    std::string text(templateText);
    SU2ConfigTemplate::replaceAll(text, "{{STL_FILENAME}}", "input.stl");
    SU2ConfigTemplate::replaceAll(text, "{{XMIN}}", number(f.boxMin.x));
    SU2ConfigTemplate::replaceAll(text, "{{XMAX}}", number(f.boxMax.x));
    SU2ConfigTemplate::replaceAll(text, "{{YMIN}}", number(f.boxMin.y));
    SU2ConfigTemplate::replaceAll(text, "{{YMAX}}", number(f.boxMax.y));
    SU2ConfigTemplate::replaceAll(text, "{{ZMIN}}", number(f.boxMin.z));
    SU2ConfigTemplate::replaceAll(text, "{{ZMAX}}", number(f.boxMax.z));
    SU2ConfigTemplate::replaceAll(text, "{{LC_MIN}}", number(f.lcMin));
    SU2ConfigTemplate::replaceAll(text, "{{LC_MAX}}", number(f.lcMax));
    SU2ConfigTemplate::replaceAll(text, "{{LAYER_COUNT}}", std::to_string(layers.count));
    SU2ConfigTemplate::replaceAll(text, "{{LAYER_FIRST}}", exact(layers.firstHeight));
    SU2ConfigTemplate::replaceAll(text, "{{LAYER_GROWTH}}", exact(layers.growth));
    SU2ConfigTemplate::replaceAll(text, "{{PATCH_FACETS}}", std::to_string(patchFacets));
    return text;
}

namespace {

// Why a run was stopped by the driver rather than by the user.
enum class Halt { none, timeBound, partitioning, parametrization };

// gmsh goes on after this error, for minutes on a large CAD body, to a surface with holes.
constexpr char16_t noParametrization[] = u"Wrong topology of boundary mesh for parametrization";

// What the driver watches of one gmsh run: its latest line and how often it split the surface to
// parametrize it. The keep predicate sees the lines on the main thread, the driver reads after.
struct Watch {
    std::stop_source halt;
    std::atomic<Halt> why{Halt::none};
    std::atomic<std::int64_t> partitionSteps{0};
    std::mutex mutex;
    QString doing;

    void trip(Halt reason) {
        Halt none = Halt::none;
        why.compare_exchange_strong(none, reason);
        halt.request_stop();
    }
};

// One gmsh run: the mesh, or the error it ends with and, when it ended early, why.
struct Attempt {
    std::optional<GMSHRunner::Output> output;
    std::optional<GMSHError> error;
    /// gmsh's exit status when it left a mesh.
    int status = 0;
    /// The body's surface cannot be remeshed: another run of the same script would fail too.
    bool surfaceHopeless = false;
};

QString secondsText(double seconds) {
    return QString::fromStdString(formatFixed(seconds, 0));
}

// `fallback`: another run on the body's own facets follows a failure, so a surface that cannot
// be parametrized ends this one at once.
Attempt runGmsh(const std::filesystem::path& gmsh, const std::string& script,
                const std::filesystem::path& runFolder, LogStore& log, std::stop_token stop,
                std::size_t facets, double bound, bool fallback) {
    const std::filesystem::path meshFile = runFolder / "mesh.su2";
    // A mesh left by an earlier run must not pass for this one's.
    if (std::filesystem::exists(std::filesystem::symlink_status(meshFile)))
        std::filesystem::remove(meshFile);

    auto watch = std::make_shared<Watch>();
    // Splitting a surface into parts that can be flattened takes fewer steps than it has
    // facets; more means gmsh splits the same few facets over and over.
    const std::int64_t partitionLimit = std::int64_t(facets) + 1000;
    LineForwarder forwarder(
        log, LogStore::Level::su2, [watch, partitionLimit, fallback](const QString& line) {
            if (line.contains(u" partition with ") &&
                watch->partitionSteps.fetch_add(1) + 1 > partitionLimit)
                watch->trip(Halt::partitioning);
            if (fallback && line.startsWith(u"Error") && line.contains(noParametrization))
                watch->trip(Halt::parametrization);
            {
                std::lock_guard lock(watch->mutex);
                watch->doing = line;
            }
            return line.startsWith(u"Error");
        });

    std::stop_callback relay(stop, [watch] { watch->halt.request_stop(); });
    std::jthread watchdog([watch, bound](std::stop_token own) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, own, std::chrono::duration<double>(bound), [] { return false; });
        if (!own.stop_requested())
            watch->trip(Halt::timeBound);
    });

    ManagedProcess::Outcome outcome;
    try {
        outcome = ManagedProcess::run(gmsh, {script, "-3", "-o", "mesh.su2", "-nopopup"}, runFolder,
                                      forwarder, watch->halt.get_token());
    } catch (const Cancelled&) {
        watchdog.request_stop();
        const Halt why = watch->why.load();
        if (stop.stop_requested() || why == Halt::none)
            throw;
        QString doing;
        {
            std::lock_guard lock(watch->mutex);
            doing = watch->doing.simplified();
        }
        if (doing.startsWith(u"Info : "))
            doing = doing.mid(7);
        QString detail;
        if (why == Halt::parametrization)
            detail = u"stopped: "_qs + QString::fromUtf16(noParametrization);
        else if (why == Halt::partitioning)
            detail = u"stopped: it split the surface "_qs + QString::number(partitionLimit) +
                     u" times to parametrize "_qs + QString::number(facets) +
                     u" facets without end"_qs;
        else
            detail = u"stopped after "_qs + secondsText(bound) + u" s, the bound for "_qs +
                     QString::number(facets) + u" facets, while: "_qs + doing.left(200);
        return {std::nullopt, GMSHError::meshNotProduced(-9, detail.toStdString()), 0,
                why != Halt::timeBound};
    }
    watchdog.request_stop();

    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(meshFile, sizeError);
    // A gmsh ended by a signal may have left half a file behind.
    if (sizeError || size == 0 || outcome.status < 0) {
        std::optional<std::string> detail;
        if (!outcome.keptLines.isEmpty())
            detail = outcome.keptLines.front().toStdString();
        return {std::nullopt, GMSHError::meshNotProduced(outcome.status, detail)};
    }

    // The header decides first: a mesh without cells is a failure, not a warning.
    const std::optional<SU2Output::MeshHeader> header = SU2Output::readMeshHeader(meshFile);
    if (header && header->elements == 0)
        return {std::nullopt, GMSHError::emptyVolumeMesh()};
    // gmsh exits 0 after a write that a full disk cut short; another run would not help.
    if (header) {
        if (const std::optional<std::string> gap = MeshFileCheck::fileShortfall(meshFile)) {
            const std::optional<std::uint64_t> free = MeshFileCheck::freeBytes(runFolder);
            throw GMSHError::meshIncomplete(
                *gap, free && *free < MeshFileCheck::fullDiskBytes ? free : std::nullopt);
        }
    }
    GMSHRunner::Output output;
    output.meshURL = meshFile;
    output.header = header;
    return {output, std::nullopt, outcome.status};
}

// Larger mesh files are not read back to measure their cells.
constexpr std::uintmax_t measuredSizeLimit = std::uintmax_t(1) << 30;

std::optional<MeshQuality> measure(const std::filesystem::path& meshFile) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(meshFile, error);
    if (error || size > measuredSizeLimit)
        return std::nullopt;
    std::ifstream in(meshFile, std::ios::binary);
    std::string text(size, '\0');
    if (!in.read(text.data(), std::streamsize(size)))
        return std::nullopt;
    return MeshQuality::ofSU2(text);
}

} // namespace

GMSHRunner::Output GMSHRunner::makeMesh(const TriangleMesh& solverMesh,
                                        const std::filesystem::path& runFolder, LogStore& log,
                                        std::stop_token stop) const {
    const std::optional<std::filesystem::path> gmsh = locate(BundledTool::gmsh, installRoot_);
    if (!gmsh)
        throw GMSHError::binaryNotFound();
    appendAndWait(log, u"Using gmsh: "_qs + QString::fromStdString(gmsh->string()), Level::info,
                  stop);

    const std::filesystem::path scriptTemplate = templatePath(installRoot_);
    std::error_code missing;
    if (!std::filesystem::is_regular_file(scriptTemplate, missing))
        throw GMSHError::templateNotFound();
    const std::string templateText = readTemplate(scriptTemplate);
    const std::filesystem::path facetsTemplate = facetsTemplatePath(installRoot_);
    std::optional<std::string> facetsText;
    if (std::filesystem::is_regular_file(facetsTemplate, missing))
        facetsText = readTemplate(facetsTemplate);

    const FarField f = farField(solverMesh.boundingMin(), solverMesh.boundingMax());

    const std::filesystem::path stl = runFolder / "input.stl";
    if (std::filesystem::exists(std::filesystem::symlink_status(stl)))
        std::filesystem::remove(stl); // throws filesystem_error on failure
    // A body of far finer facets than its finest cells goes to gmsh with fewer: gmsh spends
    // minutes parametrizing a million facets, where a tenth of them holds the same shape to a
    // tenth of the finest cell.
    std::optional<TriangleMesh> fewer;
    if (solverMesh.triangleCount() > simplifiedAbove)
        fewer = SurfaceSimplification::simplified(solverMesh, simplifiedFacets,
                                                  f.lcMin / simplificationPerCell);
    const TriangleMesh& body = fewer ? *fewer : solverMesh;

    // The script reads the curvature sizes from this grid; a body with no curved part gets one
    // that asks for nothing.
    const WeldedMesh corners = body.welded();
    std::vector<float> cornerSizes = curvatureSizes(corners, f);
    CurvatureGrids sizes = curvatureGrids(corners, cornerSizes, f);
    // What the sizes ask for before they are held, counted on a copy of the grids while the
    // budget's floor is sought and the grids spread again: each count takes a CAD body or a
    // fine wing a fifth of a second.
    std::future<double> askedCells =
        std::async(std::launch::async, [unheld = sizes, &f] { return cellsAsked(unheld, f); });
    const float held = holdToCellBudget(corners, cornerSizes, sizes, f);
    std::int64_t curved = 0;
    float finest = f.lcMin;
    for (const float size : cornerSizes)
        if (size < f.lcMin) {
            ++curved;
            finest = std::min(finest, size);
        }
    for (CurvatureSizing::SizeGrid* grid : {&sizes.coarse, &sizes.fine})
        if (grid->values.empty())
            *grid = {body.boundingMin(),
                     maxOf(f.lcMax, 1e-6f),
                     {2, 2, 2},
                     std::vector<float>(8, f.lcMax)};
    // Tens of megabytes, each synced to the disk: written while the facets are evened, and
    // waited for before gmsh starts.
    std::future<void> gridsWritten = std::async(std::launch::async, [&runFolder, &sizes] {
        writeAtomically(runFolder / "body_sizes.grid", gridFile(sizes.coarse));
        writeAtomically(runFolder / "body_sizes_fine.grid", gridFile(sizes.fine));
    });

    // Facets at about the cells' sizes. On its own facets (the second run) a needle or a sliver
    // leaves cells as flat as itself, and a facet far larger than the cells leaves points close
    // to it. The first run reads them evened too where a curved part has facets many cells long
    // (gmsh's surface mesher gives up on them), or where evening leaves fewer facets: facets far
    // finer than the cells cost gmsh's parametrization many splits and its surface mesher most
    // of a minute; those keep no finer facets around an edge that must stay than it will mesh.
    const float floor = f.lcMin / shortestEvenedEdge;
    const auto evenedBody = [&](float smallest) {
        return SurfaceSimplification::evened(
            body,
            [&sizes, &f, floor](const Vec3f& p) {
                return std::max(std::min(f.lcMin, sizes.at(p, f.lcMax)), floor);
            },
            smallest, f.lcMin / facetsPerCell,
            std::max(evenedGrowth * body.triangleCount(), evenedFacetsAtLeast));
    };
    const auto evenedLine = [&](const TriangleMesh& evened) {
        return u"Facets evened to the cells' sizes: "_qs +
               LogStore::grouped(std::int64_t(body.triangleCount())) + u" \u2192 "_qs +
               LogStore::grouped(std::int64_t(evened.triangleCount())) + u", within "_qs +
               QString::number(double(f.lcMin / facetsPerCell), 'g', 3) + u" m"_qs;
    };
    const bool closed = body.openEdgeCount() == 0;
    std::optional<TriangleMesh> remeshed;
    bool remeshedAsFacets = false; // evened as the second run would even them
    // The second run's facets are evened on another core while the first run's are and while
    // gmsh tries the first run: a CAD body's evening takes seconds, and only a failure waits
    // for it. Declared after everything it reads, so that it ends before they go.
    std::future<TriangleMesh> facetsEvened;
    // Whether gmsh starts on the body's own facets while they are evened: the evening takes a
    // CAD body seconds, and where it leaves no fewer facets (a CAD part's long ones are split)
    // the first run keeps the body's own.
    bool evenWhileMeshing = false;
    if (closed && curved > 0 && longFacetsWhereCurved(corners, cornerSizes, f.lcMin)) {
        remeshed = evenedBody(floor);
        remeshedAsFacets = true;
    } else if (closed) {
        if (facetsText)
            facetsEvened = std::async(std::launch::async, evenedBody, floor);
        evenWhileMeshing = true;
    }
    const auto send = [&](const TriangleMesh& mesh) {
        mesh.writeBinarySTL(stl);
        writeAtomically(runFolder / "body_edges.geo",
                        sharpEdgesScript(mesh, sharpEdgePiece * f.lcMin));
    };
    send(remeshed ? *remeshed : body);

    WallLayers layers;
    std::string noLayers;
    if (freeStream_)
        std::tie(layers, noLayers) = layersFor(solverMesh, f, *freeStream_);
    writeAtomically(runFolder / "mesh.geo", fillTemplate(templateText, f, layers));
    // The body's own facets are not remeshed: they get no layers. They are evened first, into
    // a file of their own.
    if (facetsText) {
        SU2ConfigTemplate::replaceAll(*facetsText, "{{STL_FILENAME}}", "input-facets.stl");
        writeAtomically(runFolder / "mesh-facets.geo", fillTemplate(*facetsText, f));
    }

    const Vec3f e = solverMesh.boundingMax() - solverMesh.boundingMin();
    const float c = maxOf(e.x, 1e-6f);
    appendAndWait(log,
                  u"Body extent (solver frame, Z up): "_qs + fixed(e.x, 2) + u" \u00D7 "_qs +
                      fixed(e.y, 2) + u" \u00D7 "_qs + fixed(e.z, 2) + u" m"_qs,
                  Level::info, stop);
    appendAndWait(log,
                  u"Far-field pads: \u2212"_qs + fixed(f.upstreamPad, 2) + u" / +"_qs +
                      fixed(f.downstreamPad, 2) + u" (X), \u00B1"_qs + fixed(f.lateralPad, 2) +
                      u" (Y/Z) \u00B7 "_qs + fixed(f.upstreamPad / c, 1) + u" c upstream, "_qs +
                      fixed(f.downstreamPad / c, 1) + u" c down"_qs,
                  Level::info, stop);
    appendAndWait(log,
                  u"Far-field box: ["_qs + fixed(f.boxMin.x, 2) + u", "_qs + fixed(f.boxMin.y, 2) +
                      u", "_qs + fixed(f.boxMin.z, 2) + u"] \u2192 ["_qs + fixed(f.boxMax.x, 2) +
                      u", "_qs + fixed(f.boxMax.y, 2) + u", "_qs + fixed(f.boxMax.z, 2) + u"]"_qs,
                  Level::info, stop);
    appendAndWait(
        log, u"Mesh size: lc=["_qs + fixed(f.lcMin, 4) + u", "_qs + fixed(f.lcMax, 4) + u"]"_qs,
        Level::info, stop);
    appendAndWait(log,
                  curved == 0
                      // A sphere of a few metres curves, yet gently enough for the cells.
                      ? u"Curvature sizes: none; no curve asks for cells under "_qs +
                            QString::number(double(f.lcMin), 'g', 3) + u" m"_qs
                      : u"Curvature sizes: "_qs + LogStore::grouped(curved) +
                            u" corners curving, cells down to "_qs +
                            QString::number(double(finest), 'g', 3) + u" m"_qs +
                            (held > 0 ? u" (no finer: the finest would ask for about "_qs +
                                            LogStore::grouped(std::int64_t(askedCells.get())) +
                                            u" cells around it)"_qs
                                      : QString()),
                  Level::info, stop);
    if (layers.count > 0)
        appendAndWait(log, layersLine(layers), Level::info, stop);
    else if (freeStream_)
        appendAndWait(log,
                      u"Near-wall layers off: "_qs + QString::fromStdString(noLayers) +
                          u"; the volume mesh starts at the wall"_qs,
                      Level::warn, stop);
    if (fewer)
        appendAndWait(
            log,
            u"Body simplified for meshing: "_qs +
                LogStore::grouped(std::int64_t(solverMesh.triangleCount())) + u" \u2192 "_qs +
                LogStore::grouped(std::int64_t(fewer->triangleCount())) + u" facets, within "_qs +
                QString::number(double(f.lcMin / simplificationPerCell), 'g', 3) + u" m"_qs,
            Level::info, stop);
    if (remeshed)
        appendAndWait(log, evenedLine(*remeshed), Level::info, stop);
    gridsWritten.get();
    appendAndWait(log, u"gmsh \u00B7 external aero volume mesh"_qs, Level::info, stop);

    const auto started = std::chrono::steady_clock::now();
    // On its own facets an open body would mesh, with the volume leaking into it.
    const bool facetsRun = facetsText && closed;
    // A run with layers can be followed by one without them, and that by one on the body's own
    // facets: each run but the last gets the shorter bound.
    const auto firstRun = [&](std::size_t facets, std::stop_token token) {
        return runGmsh(
            *gmsh, "mesh.geo", runFolder, log, token, facets,
            timeBound_.value_or(timeBoundSeconds(facets, !facetsText && layers.count == 0)),
            facetsRun);
    };
    Attempt attempt;
    if (evenWhileMeshing) {
        std::stop_source own;
        std::stop_callback relay(stop, [&own] { own.request_stop(); });
        std::future<Attempt> onOwnFacets =
            std::async(std::launch::async, firstRun, body.triangleCount(), own.get_token());
        try {
            remeshed = evenedBody(f.lcMin / remeshingFinestFacet);
        } catch (...) {
            own.request_stop();
            onOwnFacets.wait();
            throw;
        }
        if (remeshed->triangleCount() < body.triangleCount()) {
            own.request_stop();
            try {
                onOwnFacets.get();
            } catch (const Cancelled&) {
                if (stop.stop_requested())
                    throw;
            }
            appendAndWait(log, evenedLine(*remeshed) + u"; gmsh starts again on those"_qs,
                          Level::info, stop);
            send(*remeshed);
            attempt = firstRun(remeshed->triangleCount(), stop);
        } else {
            remeshed.reset();
            attempt = onOwnFacets.get();
        }
    } else {
        attempt = firstRun((remeshed ? *remeshed : body).triangleCount(), stop);
    }
    const std::size_t facets = (remeshed ? *remeshed : body).triangleCount();
    std::optional<MeshQuality> quality;
    if (attempt.output)
        quality = measure(attempt.output->meshURL);
    // Layers that fail or fold over themselves get one more run without them, before the
    // body's own facets are tried. A layer that runs into another (in a hollow) leaves gmsh's
    // volume mesh failing with an error and a mesh of prisms alone.
    // A surface that cannot be remeshed fails the same way without them.
    const auto layersFailure = [&]() -> QString {
        if (layers.count == 0 || attempt.surfaceHopeless)
            return {};
        if (!attempt.output)
            return QString::fromUtf8(attempt.error->what());
        if (attempt.status != 0)
            return u"gmsh exited with code "_qs + QString::number(attempt.status);
        if (quality && quality->foldedPrisms > 0)
            return LogStore::grouped(quality->foldedPrisms) + u" prisms folded over themselves"_qs;
        return {};
    };
    const auto againWithFewerLayers = [&](std::size_t patches, std::size_t facetCount) {
        const auto rerun = [&] {
            writeAtomically(runFolder / "mesh.geo", fillTemplate(templateText, f, layers, patches));
            attempt =
                runGmsh(*gmsh, "mesh.geo", runFolder, log, stop, facetCount,
                        timeBound_.value_or(timeBoundSeconds(facetCount, !facetsText)), facetsRun);
            quality = attempt.output ? measure(attempt.output->meshURL) : std::nullopt;
        };
        QString why = layersFailure();
        // A stack deeper than usual that gave a mesh first falls back to the usual count: the
        // sample wing scaled fifty times folded 3 prisms at its trailing edge with 36 layers and
        // none with 30.
        if (!why.isEmpty() && attempt.output && layers.count > WallLayerSizing::usualLayers) {
            layers.count = WallLayerSizing::usualLayers;
            appendAndWait(log,
                          u"Near-wall layers failed ("_qs + why + u"). Meshing again with "_qs +
                              QString::number(layers.count) + u" layers, "_qs +
                              QString::fromStdString(formatFixed(layers.thickness(), 4)) +
                              u" m thick"_qs,
                          Level::warn, stop);
            rerun();
            why = layersFailure();
        }
        if (why.isEmpty())
            return;
        appendAndWait(log,
                      u"Near-wall layers failed ("_qs + why +
                          u"). Meshing again without them; the volume mesh starts at the wall"_qs,
                      Level::warn, stop);
        layers = {};
        rerun();
    };
    againWithFewerLayers(patchFacets, facets);
    // Facets evened to the cells can fail the remeshing where the body's own pass it (a CAD
    // part's many small features, evened to a curved part's finest cells): those get it too, in
    // gmsh's whole patches, before the body's own facets are meshed as they stand.
    if (!attempt.output && remeshedAsFacets) {
        appendAndWait(log,
                      u"Remeshing the evened facets failed: "_qs +
                          QString::fromUtf8(attempt.error->what()) +
                          u". Remeshing the body's own facets in whole patches"_qs,
                      Level::warn, stop);
        send(body);
        writeAtomically(runFolder / "mesh.geo",
                        fillTemplate(templateText, f, layers, wholePatches));
        attempt = runGmsh(*gmsh, "mesh.geo", runFolder, log, stop, body.triangleCount(),
                          timeBound_.value_or(timeBoundSeconds(body.triangleCount(), !facetsText)),
                          facetsRun);
        quality = attempt.output ? measure(attempt.output->meshURL) : std::nullopt;
        // Whole patches remesh the surface, yet the layers grown from it can still run into
        // each other; a mesh of prisms alone must not reach the solver.
        againWithFewerLayers(wholePatches, body.triangleCount());
    }
    int attemptNumber = 1;
    if (!attempt.output && facetsRun) {
        appendAndWait(log,
                      u"Remeshing the body's surface failed: "_qs +
                          QString::fromUtf8(attempt.error->what()) +
                          u". Meshing again on the body's own facets"_qs,
                      Level::warn, stop);
        const TriangleMesh evened = remeshedAsFacets       ? *remeshed
                                    : facetsEvened.valid() ? facetsEvened.get()
                                                           : evenedBody(floor);
        evened.writeBinarySTL(runFolder / "input-facets.stl");
        if (!remeshedAsFacets)
            appendAndWait(log, evenedLine(evened), Level::info, stop);
        appendAndWait(log, u"gmsh \u00B7 external aero volume mesh on the body's facets"_qs,
                      Level::info, stop);
        if (layers.count > 0)
            appendAndWait(log,
                          u"Near-wall layers off: the body's own facets get none; the volume "
                          u"mesh starts at the wall"_qs,
                          Level::warn, stop);
        // gmsh meshes the evened facets: they set its time.
        const std::size_t evenedCount = evened.triangleCount();
        attempt = runGmsh(*gmsh, "mesh-facets.geo", runFolder, log, stop, evenedCount,
                          timeBound_.value_or(timeBoundSeconds(evenedCount)), false);
        attemptNumber = 2;
        quality = attempt.output ? measure(attempt.output->meshURL) : std::nullopt;
    }
    if (!attempt.output)
        throw *attempt.error;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Said of the mesh that is kept only: a run whose mesh is thrown away and made again (its
    // layers failed) would read as a success just before its failure.
    if (attempt.status != 0)
        appendAndWait(log,
                      u"gmsh exited with code "_qs + QString::number(attempt.status) +
                          u" \u00B7 non-fatal warnings, mesh still produced"_qs,
                      Level::warn, stop);
    Output output = *attempt.output;
    output.attempt = attemptNumber;
    output.quality = quality;
    if (output.quality)
        appendAndWait(log,
                      u"Mesh quality: "_qs + LogStore::grouped(output.quality->cells) +
                          u" cells, dihedral angles "_qs +
                          fixed(float(output.quality->smallestDihedralDegrees), 1) +
                          u"\u00B0 to "_qs +
                          fixed(float(output.quality->largestDihedralDegrees), 1) + u"\u00B0"_qs,
                      Level::info, stop);
    if (output.header)
        appendAndWait(log,
                      u"Mesh built \u00B7 "_qs + LogStore::grouped(output.header->elements) +
                          u" cells \u00B7 "_qs + QString::number(output.header->dimensions) +
                          u"-D \u00B7 "_qs + QString::fromStdString(formatFixed(elapsed, 1)) +
                          u" s"_qs,
                      Level::ok, stop);
    else {
        std::error_code sizeError;
        const std::uintmax_t size = std::filesystem::file_size(output.meshURL, sizeError);
        appendAndWait(log,
                      u"Mesh built \u00B7 "_qs +
                          QString::fromStdString(formatFixed(double(size) / 1048576.0, 1)) +
                          u" MB \u00B7 "_qs + QString::fromStdString(formatFixed(elapsed, 1)) +
                          u" s"_qs,
                      Level::ok, stop);
    }
    return output;
}

} // namespace brisvane
