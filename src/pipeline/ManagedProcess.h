#pragma once

#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace brisvane {

class LineForwarder;

/// Runs one external tool in a folder with its standard output and standard error on one pipe,
/// forwarded line by line, and waits for it to end.
namespace ManagedProcess {

struct Outcome {
    /// The exit status, or the negated signal number when a signal ended the program.
    std::int32_t status = 0;
    /// The forwarded lines the keep predicate selected, in arrival order.
    QStringList keptLines;
};

/// Throws std::system_error when the program cannot be started, Cancelled when `stop` was
/// requested before the launch or while the program ran (the program is then asked to
/// terminate and, 3 s later, killed), and ToolFlooded when its output went over the
/// forwarder's budget (the program is stopped the same way). A non-zero status is not an error. The
/// child is killed when the calling thread ends, so no tool outlives the application.
Outcome run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
            const std::filesystem::path& directory, LineForwarder& forwarder,
            std::stop_token stop = {});

/// How long a program that ignores the termination signal is given before it is killed.
inline constexpr double killDelaySeconds = 3.0;
/// How long the output of a finished program is awaited.
inline constexpr double drainSeconds = 2.0;

} // namespace ManagedProcess

} // namespace brisvane
