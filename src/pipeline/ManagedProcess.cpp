#include "pipeline/ManagedProcess.h"

#include "core/fields/Cancelled.h"
#include "pipeline/LineForwarder.h"
#include "pipeline/ToolFlooded.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace brisvane::ManagedProcess {

namespace {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

int pidfdOpen(pid_t pid) {
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSendSignal(int pidfd, int signal) {
    return int(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

[[noreturn]] void childFail(int errorPipe) {
    int error = errno;
    ssize_t ignored = ::write(errorPipe, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// Runs in the forked child: only async-signal-safe calls from here to exec.
[[noreturn]] void execChild(pid_t parent, int outputWrite, int errorPipe, const char* directory,
                            const char* executable, char* const* argv) {
    // Dies with the thread that started it, hence with the application.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::signal(sig, SIG_DFL);
    if (::dup2(outputWrite, STDOUT_FILENO) < 0 || ::dup2(outputWrite, STDERR_FILENO) < 0)
        childFail(errorPipe);
    if (::chdir(directory) != 0)
        childFail(errorPipe);
    ::execv(executable, argv);
    childFail(errorPipe);
}

std::int32_t statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return -WTERMSIG(waitStatus);
    return -1;
}

// Launch and cancellation are mutually exclusive: a cancel that comes first stops the launch,
// one that comes later wakes the waiting thread, which signals the child through its pidfd.
struct Handle {
    std::mutex mutex;
    bool cancelled = false;
    FileDescriptor wake{::eventfd(0, EFD_CLOEXEC)};

    void cancel() {
        std::lock_guard lock(mutex);
        cancelled = true;
        stop();
    }
    // Stops the child without a cancel: the caller judges why.
    void stop() {
        std::uint64_t one = 1;
        ssize_t ignored = ::write(wake.get(), &one, sizeof one);
        (void)ignored;
    }
    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
};

struct Child {
    pid_t pid = -1;
    FileDescriptor pidfd;
};

Child launch(Handle& handle, const std::filesystem::path& executable,
             const std::vector<std::string>& arguments, const std::filesystem::path& directory,
             int outputWrite) {
    std::lock_guard lock(handle.mutex);
    if (handle.cancelled)
        throw Cancelled();

    const std::string exe = executable.string();
    const std::string dir = directory.string();
    std::vector<std::string> args;
    args.reserve(arguments.size() + 1);
    args.push_back(exe);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "Could not start " + exe);
    FileDescriptor errorRead(errorPipe[0]);
    FileDescriptor errorWrite(errorPipe[1]);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::system_error(errno, std::generic_category(), "Could not start " + exe);
    if (pid == 0)
        execChild(parent, outputWrite, errorPipe[1], dir.c_str(), exe.c_str(), argv.data());

    errorWrite.reset();
    int childError = 0;
    ssize_t got;
    do {
        got = ::read(errorRead.get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        int ignored;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
        throw std::system_error(childError, std::generic_category(), "Could not start " + exe);
    }
    // The child is ours and not yet reaped, so its pid cannot have been recycled here.
    Child child;
    child.pid = pid;
    child.pidfd = FileDescriptor(pidfdOpen(pid));
    return child;
}

// Waits for the child, asking it to terminate on cancel and killing it 3 s later. Only this
// thread signals and reaps the child, so no signal can reach a recycled pid.
std::int32_t waitForExit(Handle& handle, Child& child) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> killAt;
    bool killed = false;
    auto signalChild = [&](int sig) {
        if (child.pidfd.get() >= 0)
            pidfdSendSignal(child.pidfd.get(), sig);
        else
            ::kill(child.pid, sig);
    };
    for (;;) {
        int timeout = -1;
        if (killAt && !killed) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*killAt - Clock::now());
            timeout = int(std::max<std::int64_t>(0, left.count()));
        } else if (child.pidfd.get() < 0) {
            timeout = 20; // no pidfd: poll the child's state
        }
        pollfd fds[2] = {{child.pidfd.get(), POLLIN, 0}, {handle.wake.get(), POLLIN, 0}};
        int n = ::poll(fds, 2, timeout);
        if (n < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count;
            ssize_t ignored = ::read(handle.wake.get(), &count, sizeof count);
            (void)ignored;
            if (!killAt) {
                signalChild(SIGTERM);
                killAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(killDelaySeconds));
            }
        }
        if (killAt && !killed && Clock::now() >= *killAt) {
            signalChild(SIGKILL);
            killed = true;
        }
        int status = 0;
        pid_t done = ::waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid)
            return statusOf(status);
        if (done < 0 && errno != EINTR)
            break;
    }
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return statusOf(status);
}

} // namespace

Outcome run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
            const std::filesystem::path& directory, LineForwarder& forwarder,
            std::stop_token stop) {
    int outputPipe[2];
    if (::pipe2(outputPipe, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "Could not start " + executable.string());
    FileDescriptor outputWrite(outputPipe[1]);
    forwarder.attach(outputPipe[0]);

    Handle handle;
    forwarder.onFlood([&handle] { handle.stop(); });
    std::int32_t status = 0;
    try {
        std::stop_callback onStop(stop, [&handle] { handle.cancel(); });
        Child child = launch(handle, executable, arguments, directory, outputWrite.get());
        outputWrite.reset(); // the child holds the only writing end now
        status = waitForExit(handle, child);
    } catch (...) {
        outputWrite.reset();
        forwarder.detach();
        forwarder.onFlood(nullptr);
        forwarder.close();
        forwarder.drain(drainSeconds, stop);
        throw;
    }
    QStringList kept = forwarder.drain(drainSeconds, stop);
    forwarder.detach(); // a grandchild may still hold the pipe open
    forwarder.onFlood(nullptr);
    if (handle.isCancelled())
        throw Cancelled();
    if (forwarder.flooded())
        throw ToolFlooded(executable.filename().string(), forwarder.budget().burst(),
                          forwarder.budget().perSecond());
    return Outcome{status, std::move(kept)};
}

} // namespace brisvane::ManagedProcess
