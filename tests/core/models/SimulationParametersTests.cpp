#include "QtPrinters.h"
#include "SignalRecorder.h"
#include "core/models/AppSettings.h"
#include "core/models/SimulationParameters.h"
#include "support/TestPaths.h"

#include <bit>
#include <gtest/gtest.h>
#include <limits>

namespace brisvane {
namespace {

std::shared_ptr<const SimulationResult> someResult() {
    auto result = std::make_shared<SimulationResult>();
    result->runDirectory = "/tmp/Brisvane-0000abcd";
    return result;
}

TEST(SimulationParametersTest, StartsWithTheDefaultCase) {
    const SimulationParameters p;
    EXPECT_EQ(p.velocity(), 50.0);
    EXPECT_EQ(p.density(), 1.225);
    EXPECT_EQ(p.alpha(), 0.0);
    EXPECT_EQ(p.beta(), 0.0);
    EXPECT_EQ(p.rotationX(), 0.0);
    EXPECT_EQ(p.rotationY(), 0.0);
    EXPECT_EQ(p.rotationZ(), 0.0);
    EXPECT_EQ(p.turbulenceModel(), TurbulenceModel::spalartAllmaras);
    EXPECT_EQ(p.regime(), FlowRegime::incompressible);
    EXPECT_FALSE(p.saRotationCorrection());
    EXPECT_FALSE(p.saTransition());
    EXPECT_EQ(p.maxIterations(), 200);
    EXPECT_EQ(p.mesh(), nullptr);
    EXPECT_EQ(p.stlURL(), std::nullopt);
    EXPECT_EQ(p.loadingFileName(), std::nullopt);
    EXPECT_EQ(p.openEdgeCount(), std::nullopt);
    EXPECT_EQ(p.bodyInspection(), nullptr);
    EXPECT_EQ(p.lastRunResult(), nullptr);
    EXPECT_FALSE(p.isRunning());
}

TEST(SimulationParametersTest, AssigningAMeshDropsResultThenEdgeCountAndInspectionEveryTime) {
    SimulationParameters p;
    test::SignalRecorder recorder;
    recorder.watch(&p, &SimulationParameters::meshChanged, QStringLiteral("mesh"));
    recorder.watch(&p, &SimulationParameters::lastRunResultChanged, QStringLiteral("result"), [&] {
        return p.lastRunResult() ? QStringLiteral("set") : QStringLiteral("none");
    });
    recorder.watch(&p, &SimulationParameters::openEdgeCountChanged, QStringLiteral("edges"), [&] {
        return p.openEdgeCount() ? QStringLiteral("set") : QStringLiteral("none");
    });
    recorder.watch(
        &p, &SimulationParameters::bodyInspectionChanged, QStringLiteral("inspection"),
        [&] { return p.bodyInspection() ? QStringLiteral("set") : QStringLiteral("none"); });

    for (int round = 0; round < 2; ++round) {
        p.setLastRunResult(someResult());
        p.setOpenEdgeCount(4);
        p.setBodyInspection(std::make_shared<const BodyInspection>());
        recorder.events.clear();
        p.setMesh(p.mesh()); // the same (absent) mesh again
        EXPECT_EQ(
            recorder.events,
            (std::vector<QString>{QStringLiteral("mesh"), QStringLiteral("result:none"),
                                  QStringLiteral("edges:none"), QStringLiteral("inspection:none")}))
            << round;
    }
}

TEST(SimulationParametersTest, OrientationChangeDropsTheResultOnlyWhenIdle) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double from;
        double to;
        bool running;
        bool kept;
    } cases[] = {
        {"0 to 15", 0, 15, false, false},       {"15 to 15", 15, 15, false, true},
        {"0 to -0", 0, -0.0, false, true},      {"0 to 15 while running", 0, 15, true, true},
        {"NaN to NaN", nan, nan, false, false}, {"15 to NaN", 15, nan, false, false},
    };
    using Setter = void (SimulationParameters::*)(double);
    using Signal = void (SimulationParameters::*)();
    const std::pair<Setter, Signal> axes[] = {
        {&SimulationParameters::setRotationX, &SimulationParameters::rotationXChanged},
        {&SimulationParameters::setRotationY, &SimulationParameters::rotationYChanged},
        {&SimulationParameters::setRotationZ, &SimulationParameters::rotationZChanged},
    };
    for (const auto& c : cases) {
        for (const auto& [set, changed] : axes) {
            SimulationParameters p;
            (p.*set)(c.from);
            p.setIsRunning(c.running);
            const auto result = someResult();
            p.setLastRunResult(result);
            int notified = 0;
            QObject::connect(&p, changed, [&] { ++notified; });

            (p.*set)(c.to);

            EXPECT_EQ(notified, 1) << c.name;
            EXPECT_EQ(p.lastRunResult() == result, c.kept) << c.name;
        }
    }
}

TEST(SimulationParametersTest, RotationRadiansInSinglePrecision) {
    SimulationParameters p;
    p.setRotationX(90);
    p.setRotationY(-180);
    p.setRotationZ(0);
    const Vec3f r = p.rotationRadians();
    EXPECT_FLOAT_EQ(r.x, 1.5707963f);
    // -180° gives exactly the π the renderer uses: 0x40490FDA with the sign bit.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.y), 0xC0490FDAu);
    EXPECT_EQ(r.z, 0.0f);
}

class SnapshotTest : public ::testing::Test {
protected:
    std::unique_ptr<AppSettings> settings() const {
        return std::make_unique<AppSettings>(std::make_unique<QSettings>(
            QString::fromStdString((scratch_ / "Brisvane.ini").string()), QSettings::IniFormat));
    }

private:
    test::ScratchDir scratch_;
};

TEST_F(SnapshotTest, CopiesTheCaseAndThePreferences) {
    SimulationParameters p;
    p.setVelocity(30);
    p.setAlpha(4);
    p.setBeta(-2);
    p.setDensity(1.1);
    p.setTurbulenceModel(TurbulenceModel::sst);
    p.setRegime(FlowRegime::compressible);
    p.setSaRotationCorrection(true);
    p.setSaTransition(true);
    p.setMaxIterations(7);

    const auto prefs = settings();
    prefs->setDefaultMaxIterations(500);
    prefs->setStreamlineUpstreamFactor(0.75);
    prefs->setStreamlineDownstreamFactor(3.0);
    prefs->setStreamlineSeedCount(64);

    const SimulationInputs in = p.snapshot(prefs.get());
    EXPECT_EQ(in.velocity, 30.0);
    EXPECT_EQ(in.alpha, 4.0);
    EXPECT_EQ(in.beta, -2.0);
    EXPECT_EQ(in.density, 1.1);
    EXPECT_EQ(in.turbulenceModel, TurbulenceModel::sst);
    EXPECT_EQ(in.regime, FlowRegime::compressible);
    EXPECT_TRUE(in.saRotationCorrection);
    EXPECT_TRUE(in.saTransition);
    EXPECT_EQ(in.maxIterations, 500) << "the preference wins over maxIterations";
    EXPECT_EQ(in.streamlineUpstreamFactor, 0.75f);
    EXPECT_EQ(in.streamlineDownstreamFactor, 3.0f);
    EXPECT_EQ(in.streamlineSeedCount, 64);

    const SimulationInputs bare = p.snapshot(nullptr);
    EXPECT_EQ(bare.maxIterations, 7);
    EXPECT_EQ(bare.streamlineUpstreamFactor, 0.5f);
    EXPECT_EQ(bare.streamlineDownstreamFactor, 2.0f);
    EXPECT_EQ(bare.streamlineSeedCount, 100);
}

TEST_F(SnapshotTest, PreferencesOutsideTheSettingsRangesAreClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t iterations;
        double upstream;
        double downstream;
        std::int64_t seeds;
        std::int64_t expectIterations;
        float expectUpstream;
        float expectDownstream;
        std::int64_t expectSeeds;
    } cases[] = {
        {50, 0.1, 0.5, 20, 50, 0.1f, 0.5f, 20},           // lower bounds pass
        {50000, 3.0, 10.0, 500, 50000, 3.0f, 10.0f, 500}, // upper bounds pass
        {-5, 0.0, -1.0, 0, 50, 0.1f, 0.5f, 20},
        {0, -inf, 0.49, -1, 50, 0.5f, 0.5f, 20},
        {int64Max, 1e300, 11.0, int64Max, 50000, 3.0f, 10.0f, 500},
        {int64Min, nan, inf, int64Min, 50, 0.5f, 2.0f, 20},
        {200, inf, -nan, 100, 200, 0.5f, 2.0f, 100},
    };
    for (const auto& c : cases) {
        const auto prefs = settings();
        prefs->setDefaultMaxIterations(c.iterations);
        prefs->setStreamlineUpstreamFactor(c.upstream);
        prefs->setStreamlineDownstreamFactor(c.downstream);
        prefs->setStreamlineSeedCount(c.seeds);
        const SimulationInputs in = SimulationParameters().snapshot(prefs.get());
        EXPECT_EQ(in.maxIterations, c.expectIterations) << c.iterations;
        EXPECT_EQ(in.streamlineUpstreamFactor, c.expectUpstream) << c.upstream;
        EXPECT_EQ(in.streamlineDownstreamFactor, c.expectDownstream) << c.downstream;
        EXPECT_EQ(in.streamlineSeedCount, c.expectSeeds) << c.seeds;
    }
}

TEST(FlowChoicesTest, RawValuesAreExactAndListedInOrder) {
    EXPECT_EQ(TurbulenceModels::fromRawValue("sst"), TurbulenceModel::sst);
    EXPECT_EQ(TurbulenceModels::fromRawValue("SST"), std::nullopt);
    EXPECT_EQ(TurbulenceModels::fromRawValue("spalartAllmaras"), TurbulenceModel::spalartAllmaras);
    EXPECT_EQ(TurbulenceModels::fromRawValue("laminar "), std::nullopt);
    EXPECT_EQ(FlowRegimes::fromRawValue("compressible"), FlowRegime::compressible);
    EXPECT_EQ(FlowRegimes::fromRawValue("Compressible"), std::nullopt);
    EXPECT_EQ(FlowRegimes::fromRawValue(""), std::nullopt);

    std::vector<std::string_view> models;
    for (const TurbulenceModel m : TurbulenceModels::allCases) {
        models.push_back(TurbulenceModels::rawValue(m));
    }
    EXPECT_EQ(models, (std::vector<std::string_view>{"spalartAllmaras", "sst", "laminar"}));
    std::vector<std::string_view> regimes;
    for (const FlowRegime r : FlowRegimes::allCases) {
        regimes.push_back(FlowRegimes::rawValue(r));
    }
    EXPECT_EQ(regimes, (std::vector<std::string_view>{"incompressible", "compressible"}));
}

} // namespace
} // namespace brisvane
