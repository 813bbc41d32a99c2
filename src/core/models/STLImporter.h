#pragma once

#include "core/geometry/TriangleMesh.h"
#include "core/models/RequestHub.h"

#include <QFuture>
#include <QString>

#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace brisvane {

class SimulationParameters;

/// A file that could not be read; `what()` carries the system's reason.
class FileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Brings an STL file into the flow case. Parsing, and the open-edge count with the body's
/// inspection, run on the thread pool; everything else, including the generation checks, runs on
/// the GUI thread. A newer load supersedes an older one: the older one's results are dropped when
/// they arrive, without an alert, and its background work is left to finish.
namespace STLImporter {

/// Reads a file into a mesh; may throw; must be safe on any thread.
using ParseFunction = std::function<TriangleMesh(const std::filesystem::path&)>;
/// Told about a failed parse of the current load, on the GUI thread. Every failure is also
/// posted as "Brisvane.geometryLoadFailed" with its log line, whatever the handler.
using FailureHandler = std::function<void(std::exception_ptr error)>;

/// The default parse: reads the whole file and hands it to `STLParser::parse`. Throws
/// FileReadError when it is not a regular file or cannot be read, STLParseError when it is no
/// STL.
TriangleMesh readSTLFile(const std::filesystem::path& path);

/// The user-facing description of a load error: its `what()`.
QString errorDescription(std::exception_ptr error);

/// Starts a load into `into` and returns a handle that finishes when the load has ended
/// (installed, counted and inspected, failed, or superseded). Call on the GUI thread.
QFuture<void> load(const std::filesystem::path& path, SimulationParameters& into,
                   ParseFunction parse = readSTLFile, FailureHandler onFailure = nullptr,
                   RequestHub& hub = RequestHub::shared());

/// `load` with the defaults, for every caller that does not need the handle.
void beginLoad(const std::filesystem::path& path, SimulationParameters& into);

/// The Open panel ("Load STL", STL files only when the system knows the type); a chosen file
/// is loaded, a cancel does nothing.
void presentOpenPanel(SimulationParameters& into);

/// What a failed load says about `path`: the error's description, led by the file's name when
/// the description does not already name it.
QString failureText(const std::filesystem::path& path, std::exception_ptr error);

/// The alert "Couldn't load STL" with `failureText`.
void presentLoadError(const std::filesystem::path& path, std::exception_ptr error);

} // namespace STLImporter
} // namespace brisvane
