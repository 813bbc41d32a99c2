#include "core/models/STLImporter.h"

#include "core/geometry/BodyInspection.h"
#include "core/geometry/STLParser.h"
#include "core/models/PlatformUi.h"
#include "core/models/SimulationParameters.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>

namespace brisvane::STLImporter {
namespace {

// Read and written on the GUI thread only: the one synchronisation between overlapping loads.
int loadGeneration = 0;
// The load whose failure is being told (its alert may be open); 0 for none.
int failureShownFor = 0;

struct ParseOutcome {
    std::shared_ptr<const TriangleMesh> mesh;
    std::exception_ptr error;
};

struct CountOutcome {
    std::optional<std::int64_t> count;
    std::shared_ptr<const BodyInspection> inspection;
};

// The open edges, and whether the body can be meshed at all, so that the user hears of a defect
// when the body arrives rather than when a run starts.
CountOutcome countAndInspect(const TriangleMesh& mesh) {
    CountOutcome counted;
    // Only a mesh too large to index can fail here; it stays without a count or an inspection.
    try {
        counted.count = mesh.openEdgeCount();
    } catch (...) {
    }
    try {
        BodyInspection inspection = inspectBody(mesh);
        inspection.changed.reset(); // a run turns its own copy of the body
        counted.inspection = std::make_shared<const BodyInspection>(std::move(inspection));
    } catch (...) {
    }
    return counted;
}

// Runs a step on the application's thread on a later event-loop turn. The application object
// outlives every job of the global pool: it waits for them when it is destroyed.
void onMainThread(std::function<void()> step) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
    }
}

QString fileNameOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

[[noreturn]] void throwReadError(const std::filesystem::path& path, const QString& reason) {
    throw FileReadError(QStringLiteral("The file \u201C%1\u201D couldn't be read: %2")
                            .arg(fileNameOf(path), reason)
                            .toStdString());
}

} // namespace

TriangleMesh readSTLFile(const std::filesystem::path& path) {
    const QString name = QString::fromStdString(path.string());
    const QFileInfo info(name);
    // Only a regular file has an end: a FIFO or a device would block or read without limit.
    if (info.exists() && !info.isFile()) {
        throwReadError(path, info.isDir() ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                          : QStringLiteral("Not a regular file"));
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        throwReadError(path, file.errorString());
    }
    // Read, not mapped: a mapped file that another program truncates while we parse it would
    // kill the process with SIGBUS.
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        throwReadError(path, QString::fromLocal8Bit(std::strerror(ENOMEM)));
    }
    if (file.error() != QFileDevice::NoError) {
        throwReadError(path, file.errorString());
    }
    return STLParser::parse(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
}

QString errorDescription(std::exception_ptr error) {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error.");
}

QFuture<void> load(const std::filesystem::path& path, SimulationParameters& into,
                   ParseFunction parse, FailureHandler onFailure, RequestHub& hub) {
    const int generation = ++loadGeneration;
    into.setLoadingFileName(fileNameOf(path));
    if (!onFailure) {
        onFailure = [path](std::exception_ptr error) {
            presentLoadError(path, error);
        };
    }

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> handle = promise->future();
    QPointer<RequestHub> hubGuard(&hub);

    const QPointer<SimulationParameters> intoGuard(&into);

    // Each background step hands its answer to the application's thread on a later event-loop
    // turn, so a load never completes inside its own call, and a flow case destroyed meanwhile
    // is simply not touched.
    QThreadPool::globalInstance()->start([parse = std::move(parse), path, generation, promise,
                                          hubGuard, intoGuard, onFailure = std::move(onFailure)] {
        ParseOutcome parsed;
        try {
            parsed = ParseOutcome{std::make_shared<const TriangleMesh>(parse(path)), nullptr};
        } catch (...) {
            parsed = ParseOutcome{nullptr, std::current_exception()};
        }
        onMainThread([path, generation, promise, hubGuard, intoGuard, onFailure, parsed] {
            if (!intoGuard || generation != loadGeneration) {
                promise->finish();
                return;
            }
            intoGuard->setLoadingFileName(std::nullopt);
            if (parsed.error) {
                if (hubGuard) {
                    hubGuard->post(RequestName::geometryLoadFailed,
                                   QStringLiteral("Couldn't load %1: %2")
                                       .arg(fileNameOf(path), errorDescription(parsed.error)));
                }
                // The alert may run events beneath it, a newer load's among them.
                failureShownFor = generation;
                onFailure(parsed.error);
                if (failureShownFor == generation) {
                    failureShownFor = 0;
                }
                promise->finish();
                return;
            }
            // An alert about an older load is answered by this one.
            if (failureShownFor != 0 && failureShownFor < generation) {
                failureShownFor = 0;
                platformUi().dismissWarning();
            }
            intoGuard->setStlURL(path);
            intoGuard->setMesh(parsed.mesh);

            QThreadPool::globalInstance()->start(
                [mesh = parsed.mesh, generation, promise, hubGuard, intoGuard] {
                    const CountOutcome counted = countAndInspect(*mesh);
                    onMainThread([counted, generation, promise, hubGuard, intoGuard] {
                        if (!intoGuard || generation != loadGeneration) {
                            promise->finish();
                            return;
                        }
                        intoGuard->setOpenEdgeCount(counted.count);
                        intoGuard->setBodyInspection(counted.inspection);
                        if (hubGuard) {
                            hubGuard->post(RequestName::geometryLoaded,
                                           QVariant::fromValue<QObject*>(intoGuard.data()));
                        }
                        promise->finish();
                    });
                });
        });
    });
    return handle;
}

void beginLoad(const std::filesystem::path& path, SimulationParameters& into) {
    load(path, into);
}

void presentOpenPanel(SimulationParameters& into) {
    OpenPanelOptions options;
    options.title = QStringLiteral("Load STL");
    const QMimeType stlType =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("body.stl"), QMimeDatabase::MatchExtension);
    if (stlType.isValid() && !stlType.isDefault()) {
        options.nameFilters = QStringList{stlType.filterString()};
    }
    if (const auto chosen = platformUi().chooseFileToOpen(options)) {
        beginLoad(*chosen, into);
    }
}

QString failureText(const std::filesystem::path& path, std::exception_ptr error) {
    const QString description = errorDescription(error);
    const QString name = fileNameOf(path);
    if (description.contains(name)) {
        return description;
    }
    return QStringLiteral("\u201C%1\u201D: %2").arg(name, description);
}

void presentLoadError(const std::filesystem::path& path, std::exception_ptr error) {
    platformUi().showWarning(QStringLiteral("Couldn't load STL"), failureText(path, error));
}

} // namespace brisvane::STLImporter
