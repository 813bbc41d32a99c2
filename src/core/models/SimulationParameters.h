#pragma once

#include "core/geometry/BodyInspection.h"
#include "core/geometry/TriangleMesh.h"
#include "core/geometry/Vector.h"
#include "core/models/FlowRegime.h"
#include "core/models/SimulationInputs.h"
#include "core/models/SimulationResult.h"
#include "core/models/TurbulenceModel.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace brisvane {

class AppSettings;

/// The observable flow case: the loaded body, the free stream, the model choices, the body's
/// orientation, the load in progress, the open-edge count and the body's inspection, the running
/// flag and the last result. Lives on the GUI thread; every assignment is published, also of an
/// equal value.
class SimulationParameters final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double velocity READ velocity WRITE setVelocity NOTIFY velocityChanged)
    Q_PROPERTY(double alpha READ alpha WRITE setAlpha NOTIFY alphaChanged)
    Q_PROPERTY(double beta READ beta WRITE setBeta NOTIFY betaChanged)
    Q_PROPERTY(double density READ density WRITE setDensity NOTIFY densityChanged)
    Q_PROPERTY(bool saRotationCorrection READ saRotationCorrection WRITE setSaRotationCorrection
                   NOTIFY saRotationCorrectionChanged)
    Q_PROPERTY(bool saTransition READ saTransition WRITE setSaTransition NOTIFY saTransitionChanged)
    Q_PROPERTY(
        qint64 maxIterations READ maxIterations WRITE setMaxIterations NOTIFY maxIterationsChanged)
    Q_PROPERTY(double rotationX READ rotationX WRITE setRotationX NOTIFY rotationXChanged)
    Q_PROPERTY(double rotationY READ rotationY WRITE setRotationY NOTIFY rotationYChanged)
    Q_PROPERTY(double rotationZ READ rotationZ WRITE setRotationZ NOTIFY rotationZChanged)
    Q_PROPERTY(bool isRunning READ isRunning WRITE setIsRunning NOTIFY isRunningChanged)

public:
    explicit SimulationParameters(QObject* parent = nullptr);
    ~SimulationParameters() override;

    const std::optional<std::filesystem::path>& stlURL() const { return stlURL_; }
    /// Immutable and shared: the renderer and a run read the same mesh.
    const std::shared_ptr<const TriangleMesh>& mesh() const { return mesh_; }
    double velocity() const { return velocity_; }
    double alpha() const { return alpha_; }
    double beta() const { return beta_; }
    double density() const { return density_; }
    TurbulenceModel turbulenceModel() const { return turbulenceModel_; }
    FlowRegime regime() const { return regime_; }
    bool saRotationCorrection() const { return saRotationCorrection_; }
    bool saTransition() const { return saTransition_; }
    std::int64_t maxIterations() const { return maxIterations_; }
    double rotationX() const { return rotationX_; }
    double rotationY() const { return rotationY_; }
    double rotationZ() const { return rotationZ_; }
    const std::optional<QString>& loadingFileName() const { return loadingFileName_; }
    std::optional<std::int64_t> openEdgeCount() const { return openEdgeCount_; }
    /// What the importer found when it inspected the loaded mesh, in the loaded frame and without
    /// a changed body; none until it has looked.
    const std::shared_ptr<const BodyInspection>& bodyInspection() const { return bodyInspection_; }
    bool isRunning() const { return isRunning_; }
    const std::shared_ptr<const SimulationResult>& lastRunResult() const { return lastRunResult_; }

    void setStlURL(const std::optional<std::filesystem::path>& value);
    /// Also drops the last result, then the open-edge count and the inspection, on every
    /// assignment.
    void setMesh(std::shared_ptr<const TriangleMesh> value);
    void setVelocity(double value);
    void setAlpha(double value);
    void setBeta(double value);
    void setDensity(double value);
    void setTurbulenceModel(TurbulenceModel value);
    void setRegime(FlowRegime value);
    void setSaRotationCorrection(bool value);
    void setSaTransition(bool value);
    void setMaxIterations(std::int64_t value);
    /// A changed angle (NaN counts as changed) drops the last result unless a run is active.
    void setRotationX(double value);
    void setRotationY(double value);
    void setRotationZ(double value);
    void setLoadingFileName(const std::optional<QString>& value);
    void setOpenEdgeCount(std::optional<std::int64_t> value);
    void setBodyInspection(std::shared_ptr<const BodyInspection> value);
    void setIsRunning(bool value);
    void setLastRunResult(std::shared_ptr<const SimulationResult> value);

    /// The rotations in radians, each computed in single precision as degrees × π / 180.
    Vec3f rotationRadians() const;

    /// The run's immutable inputs. With preferences, the cap and the streamline settings come
    /// from them, clamped to the Settings window's ranges (a non-finite factor takes its
    /// default), so that a hand-edited preference cannot reach a run; without, the cap is
    /// `maxIterations` and the streamline settings their defaults.
    SimulationInputs snapshot(const AppSettings* settings) const;

Q_SIGNALS:
    void stlURLChanged();
    void meshChanged();
    void velocityChanged();
    void alphaChanged();
    void betaChanged();
    void densityChanged();
    void turbulenceModelChanged();
    void regimeChanged();
    void saRotationCorrectionChanged();
    void saTransitionChanged();
    void maxIterationsChanged();
    void rotationXChanged();
    void rotationYChanged();
    void rotationZChanged();
    void loadingFileNameChanged();
    void openEdgeCountChanged();
    void bodyInspectionChanged();
    void isRunningChanged();
    void lastRunResultChanged();

private:
    void discardResultForNewOrientation();

    std::optional<std::filesystem::path> stlURL_;
    std::shared_ptr<const TriangleMesh> mesh_;
    double velocity_ = 50.0;
    double alpha_ = 0;
    double beta_ = 0;
    double density_ = 1.225;
    TurbulenceModel turbulenceModel_ = TurbulenceModel::spalartAllmaras;
    FlowRegime regime_ = FlowRegime::incompressible;
    bool saRotationCorrection_ = false;
    bool saTransition_ = false;
    std::int64_t maxIterations_ = 200;
    double rotationX_ = 0;
    double rotationY_ = 0;
    double rotationZ_ = 0;
    std::optional<QString> loadingFileName_;
    std::optional<std::int64_t> openEdgeCount_;
    std::shared_ptr<const BodyInspection> bodyInspection_;
    bool isRunning_ = false;
    std::shared_ptr<const SimulationResult> lastRunResult_;
};

} // namespace brisvane
