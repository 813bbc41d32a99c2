#include "pipeline/BodyCheck.h"

#include "core/models/FixedFormat.h"
#include "pipeline/LogFromWorker.h"
#include "pipeline/SimulationController.h"
#include "pipeline/SolverFrame.h"

#include <charconv>
#include <chrono>

namespace brisvane {

namespace {

QString count(std::int64_t n, const char* one, const char* many) {
    return LogStore::grouped(n) + u' ' + QString::fromUtf8(n == 1 ? one : many);
}

QString fixed(double value, int decimals) {
    return QString::fromStdString(formatFixed(value, decimals));
}

// "1.2e+08": these magnitudes span too far for fixed notation.
QString scientific(double value) {
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 1);
    return QString::fromLatin1(text, end.ptr - text);
}

QString place(const Vec3f& p) {
    return u"("_qs + fixed(p.x, 3) + u", "_qs + fixed(p.y, 3) + u", "_qs + fixed(p.z, 3) + u")"_qs;
}

QString atLeast(std::int64_t n) {
    return n >= std::int64_t(crossingSearchLimit) ? u"at least "_qs : QString();
}

} // namespace

BodyRefused::BodyRefused(BodyDefect defect, const QString& message)
    : std::runtime_error(message.toStdString())
    , defect_(defect) {}

QString BodyCheck::refusal(const BodyInspection& r) {
    switch (r.defect.value_or(BodyDefect::noFacets)) {
    case BodyDefect::noFacets:
        return u"The STL holds no facets: there is no body to mesh."_qs;
    case BodyDefect::nonFiniteCoordinates:
        return u"The STL has "_qs + count(r.nonFiniteFacets, "facet", "facets") +
               u" with coordinates that are not numbers (NaN or infinite). Export the body "
               u"again from your CAD tool."_qs;
    case BodyDefect::coarseCoordinates:
        if (!(r.coordinateSpacing <= coordinateSpacingShare * r.extent) && r.extent > 0.0f)
            return u"The body lies too far from the origin for its size: at "_qs +
                   scientific(r.largestCoordinate) +
                   u" m single precision keeps only steps of "_qs +
                   scientific(r.coordinateSpacing) + u" m, too coarse for a body of "_qs +
                   scientific(r.extent) +
                   u" m. Move it near the origin in your CAD tool and load it again."_qs;
        return u"The body's coordinates are too large to mesh (up to "_qs +
               scientific(std::max(r.largestCoordinate, r.extent)) +
               u" m). Scale it down in your CAD tool and load it again."_qs;
    case BodyDefect::openEdges:
        return SimulationController::waterTightMessage(r.openEdges);
    case BodyDefect::overusedEdges:
        return u"The surface is not one closed skin: "_qs +
               count(r.overusedEdges, "edge is", "edges are") +
               u" shared by more than two facets (facets given twice, or a surface that touches "
               u"itself). Repair it in your CAD tool."_qs;
    case BodyDefect::notOrientable:
        return u"The surface has no consistent inside and outside: along "_qs +
               count(r.orientationConflicts, "edge", "edges") +
               u" its facets cannot be turned to agree. Repair it in your CAD tool."_qs;
    case BodyDefect::flat:
        return u"The body encloses no volume: it is a surface of zero thickness (a plate or "
               u"sheet). Give it a thickness in your CAD tool and load it again."_qs;
    case BodyDefect::overlappingParts: {
        QString how;
        if (r.partCrossings > 0)
            how = u"their surfaces cross ("_qs + atLeast(r.partCrossings) +
                  count(r.partCrossings, "pair", "pairs") + u" of facets, the first near "_qs +
                  place(r.crossingAt) + u")"_qs;
        else
            how = count(r.nestedParts, "part lies", "parts lie") + u" inside another"_qs;
        if (r.overusedEdges > 0)
            how += u", and "_qs + count(r.overusedEdges, "edge is", "edges are") +
                   u" shared by more than two facets where they touch"_qs;
        return u"The body has "_qs + LogStore::grouped(r.parts) + u" parts that overlap: "_qs +
               how + u". Unite them into one closed surface in your CAD tool."_qs;
    }
    case BodyDefect::touchingParts:
        return u"The body has "_qs + LogStore::grouped(r.parts) + u" parts that touch: "_qs +
               count(r.overusedEdges, "edge is", "edges are") +
               u" shared by more than two facets where they meet along an edge or a face. Unite "
               u"them into one closed surface in your CAD tool, or move them apart."_qs;
    case BodyDefect::selfIntersecting:
        return u"The surface intersects itself: "_qs + atLeast(r.selfCrossings) +
               count(r.selfCrossings, "pair", "pairs") + u" of facets cross, the first near "_qs +
               place(r.crossingAt) + u". Repair it in your CAD tool."_qs;
    }
    return {};
}

QString BodyCheck::passedLine(const BodyInspection& r, double seconds) {
    QString line =
        u"Body checked \u00B7 "_qs + count(r.parts, "part", "separate parts") + u", closed"_qs;
    if (r.reorientedFacets > 0)
        line += u" \u00B7 "_qs + count(r.reorientedFacets, "facet", "facets") +
                u" turned to face outward"_qs;
    if (r.collapsedFacets > 0)
        line += u" \u00B7 "_qs + count(r.collapsedFacets, "facet", "facets") +
                u" without area left out"_qs;
    if (r.surplusFacets > 0)
        line += u" \u00B7 "_qs + count(r.surplusFacets, "facet", "facets") +
                u" where two sides meet or given twice left out"_qs;
    return line + u" \u00B7 "_qs + fixed(seconds, 1) + u" s"_qs;
}

std::optional<TriangleMesh> BodyCheck::prepare(const TriangleMesh& solverMesh, LogStore& log) {
    const auto started = std::chrono::steady_clock::now();
    BodyInspection inspection = inspectBody(solverMesh);
    if (inspection.defect) {
        inspection.crossingAt = SolverFrame::toApp(inspection.crossingAt);
        throw BodyRefused(*inspection.defect, refusal(inspection));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    appendAndWait(log, passedLine(inspection, seconds), LogStore::Level::info);
    return std::move(inspection.changed);
}

} // namespace brisvane
