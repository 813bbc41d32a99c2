#pragma once

#include "core/geometry/BodyInspection.h"
#include "core/models/LogStore.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace brisvane {

/// A body that cannot be meshed, refused before the mesher starts; the message names why.
class BodyRefused : public std::runtime_error {
public:
    BodyRefused(BodyDefect defect, const QString& message);
    BodyDefect defect() const { return defect_; }

private:
    BodyDefect defect_;
};

/// The first step of meshing: the body is inspected (`inspectBody`) in the solver's frame, and
/// either refused at once or handed on, turned consistently outward.
namespace BodyCheck {

/// Logs one line on the way and returns the body to mesh when it is not `solverMesh` itself
/// (facets had to be turned or left out). Throws BodyRefused.
std::optional<TriangleMesh> prepare(const TriangleMesh& solverMesh, LogStore& log);

/// The message of an inspection that found a defect, of a body in the application's frame (as
/// loaded, or with its places turned back from the solver's frame).
QString refusal(const BodyInspection& inspection);

/// "Body checked · <n> part(s), closed · …" for a body that passed.
QString passedLine(const BodyInspection& inspection, double seconds);

} // namespace BodyCheck

} // namespace brisvane
