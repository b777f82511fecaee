// The engine with its real particle system: creation, loading models from an
// archive, projection through Turn, the depth order and Render's spawns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numeric>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "particles/XParticles.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Device.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"
#include "platform/window/Panel.hpp"
#include "show/ShowGeometry.hpp"
#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"
#include "vector/VectorParticles.hpp"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr double kQuarter = std::numbers::pi / 2;

// Particles that stand still and live long, so spawn positions can be read back.
const char* const kStillDocument = R"(<xparticles><xsettings>
  <texture image="other.image" pattern="0" drawfx="fxuadd"/>
  <particle lifemin="100" lifemax="100" middle="0.5"/>
  <color start="$FFFFFFFF" mid="$FFFFFFFF" end="$FFFFFFFF"/>
  <scale><start x="1" y="1"/></scale>
</xsettings></xparticles>)";

std::string Record(const std::vector<std::string>& pointLines) {
    std::string text = "cnt: " + std::to_string(pointLines.size()) + "\r\n";
    for (const std::string& l : pointLines) text += "pnt: " + l + "\r\n";
    return text;
}

// The content must outlive zip_close, which reads it.
class VectorEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_.SetSize(713, 609);
        std::vector<std::uint8_t> white(32 * 32 * 4, 255);
        images_.AddImage(std::make_unique<platform::Image>("particles.image", IntSize{32, 32}, IntSize{32, 32},
                                                           std::move(white), false));
        records_["still.xml"] = kStillDocument;
    }
    // Drops the engine at the end of each test, so it goes before the fixture's other members.
    void TearDown() override { engine_.reset(); }

    // Writes the records into a fresh archive and points the archive object at it.
    void WriteArchive() {
        // Each call writes a new numbered file (media0.asdb, media1.asdb, …), so a rewrite never
        // replaces a file the archive object already points at.
        const fs::path path = dir_ / ("media" + std::to_string(archiveSerial_++) + ".asdb");
        std::vector<testsupport::ArchiveRecord> records;
        for (const auto& [name, content] : records_) records.emplace_back(name, content);
        // Inside a void helper a failed ASSERT only returns from this function; the test itself
        // carries on.
        ASSERT_TRUE(testsupport::WriteArchive(path, records));
        archive_.SetFileName(path);
    }

    // The archive is written here only when none has been set yet. Each call builds a new engine
    // and destroys the previous one, so any reference returned earlier must not be used after the
    // next call.
    TVectorParticleEngine& Engine(const std::string& document = "still.xml") {
        if (archive_.FileName().empty()) WriteArchive();
        engine_ = std::make_unique<TVectorParticleEngine>(device_, canvas_, images_, archive_, document, panel_);
        return *engine_;
    }

    // An engine holding one model made of the given point lines.
    TVectorParticleEngine& EngineWithModel(const std::vector<std::string>& pointLines) {
        // The archive is rewritten on every call so that model.v3d holds these lines even when a
        // test calls this in a loop. EXPECT rather than ASSERT lets the caller still get the
        // engine when the load fails.
        records_["model.v3d"] = Record(pointLines);
        WriteArchive();
        TVectorParticleEngine& e = Engine();
        EXPECT_TRUE(e.LoadModel("model.v3d", archive_));
        return e;
    }

    // Only the first PointCount entries of DrawOrder belong to the selected model; the rest of the
    // array is not compared.
    std::vector<std::int32_t> Order(const TVectorParticleEngine& e) const {
        return {e.DrawOrder.begin(), e.DrawOrder.begin() + e.PointCount};
    }
    // Needs an engine built by Engine or EngineWithModel; the index is the spawn order within the
    // particle pool.
    Point2 ParticleAt(std::int32_t i) const { return engine_->ParticleSystem->Particle(i).Position; }

    testsupport::ScratchFolder scratch_;
    // Initialised from scratch_, which works only because scratch_ is declared, and so
    // constructed, first.
    const fs::path dir_ = scratch_.Path();
    int archiveSerial_ = 0;
    std::map<std::string, std::string> records_;
    platform::Device device_;
    platform::Canvas canvas_;
    platform::ImageList images_;
    platform::MediaArchive archive_;
    // The projection centre comes from this panel (320, 240 here), not from the 713 × 609 device
    // size set in SetUp.
    platform::Panel panel_{640, 480};
    std::unique_ptr<TVectorParticleEngine> engine_;
};

// ---- Creation -------------------------------------------------------------

TEST_F(VectorEngineTest, CreationBuildsItsParticleSystemFromTheDocument) {
    TVectorParticleEngine& e = Engine();
    EXPECT_EQ(e.Distance, 20.0);
    EXPECT_EQ(e.ModelCount, 0);
    EXPECT_EQ(e.PointCount, 0);
    EXPECT_EQ(e.Canvas, &canvas_);
    EXPECT_EQ(e.Images, &images_);
    const TXParticleSystem& ps = *e.ParticleSystem;
    // 5000 is the pool size that the filling tests below run into.
    EXPECT_EQ(ps.Capacity(), 5000);
    EXPECT_EQ(ps.Device, &device_);
    EXPECT_EQ(ps.Canvas, &canvas_);
    EXPECT_EQ(ps.Images, &images_);
    EXPECT_EQ(ps.Settings().DrawFx, EffectAdd);  // from the document
    EXPECT_EQ(ps.Settings().LifeMin, 100.0f);
    // The document names another image; the engine's choice comes after it.
    EXPECT_EQ(ps.Image, images_.FindImage("particles.image"));
    EXPECT_EQ(ps.Settings().ImageName, "particles.image");
    EXPECT_LT(ps.EmissionClock, 0.0f);
}

TEST_F(VectorEngineTest, MissingDocumentAndImageDoNotStopCreation) {
    platform::ImageList empty;
    WriteArchive();
    engine_ = std::make_unique<TVectorParticleEngine>(device_, canvas_, empty, archive_, "missing.xml", panel_);
    EXPECT_EQ(engine_->ParticleSystem->Image, nullptr);
    // Zero life shows the system kept its own defaults because the document could not be read.
    EXPECT_EQ(engine_->ParticleSystem->Settings().LifeMin, 0.0f);  // defaults of a new system
    // Even with nothing loaded, the system holds exactly one emitter.
    EXPECT_EQ(engine_->ParticleSystem->EmitterCount(), 1);
}

// ---- Loading models -------------------------------------------------------

TEST_F(VectorEngineTest, SecondModelIsAppendedAndModelZeroStaysSelected) {
    // The names are stored in lower and upper case so that the loads below check case-insensitive
    // lookup both ways.
    records_["a.v3d"] = Record({"1,2,3,4", "5,6,7,8"});
    records_["B.V3D"] = Record({"9,9,9,9"});
    WriteArchive();
    TVectorParticleEngine& e = Engine();
    ASSERT_TRUE(e.LoadModel("A.v3d", archive_));  // names are found in any letter case
    ASSERT_TRUE(e.LoadModel("b.v3d", archive_));
    EXPECT_EQ(e.ModelCount, 2);
    EXPECT_EQ(e.CurrentModel, 0);
    // After both loads the working arrays hold model 0's two points in their stored order, with an
    // identity draw order.
    EXPECT_EQ(e.PointCount, 2);
    EXPECT_EQ(e.Points[1].X, 5.0);
    EXPECT_EQ(e.Points[1].Tag, 8);
    EXPECT_EQ(Order(e), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(e.Models[1].PointCount, 1);

    e.SelectModel(1);
    EXPECT_EQ(e.CurrentModel, 1);
    EXPECT_EQ(e.PointCount, 1);
    EXPECT_EQ(e.Points[0].X, 9.0);
    // Negative, one-past-the-end and extreme indices are all ignored: the selection and the
    // working point count stay as they were.
    for (std::int32_t bad : {-1, 2, INT32_MIN, INT32_MAX}) {
        e.SelectModel(bad);
        EXPECT_EQ(e.CurrentModel, 1) << bad;
        EXPECT_EQ(e.PointCount, 1) << bad;
    }
    // A failed load still goes back to model 0 ...
    EXPECT_FALSE(e.LoadModel("missing.v3d", archive_));
    EXPECT_EQ(e.CurrentModel, 0);
    EXPECT_EQ(e.ModelCount, 2);
    // ... unless the archive cannot be used at all.
    e.SelectModel(1);
    // The archive object points at a file that was never written, so the load fails before
    // anything is selected.
    platform::MediaArchive broken(dir_ / "no-such.asdb");
    EXPECT_FALSE(e.LoadModel("a.v3d", broken));
    EXPECT_EQ(e.CurrentModel, 1);
}

TEST_F(VectorEngineTest, MalformedRecordChangesNothingAndItsSlotIsReused) {
    records_["good.v3d"] = Record({"1,1,1,1", "2,2,2,2", "3,3,3,3"});
    records_["bad.v3d"] = Record({"7,7,7,7", "8,8,8,8", "9,x,9,9"});
    records_["small.v3d"] = Record({"4,4,4,4"});
    WriteArchive();
    TVectorParticleEngine& e = Engine();
    ASSERT_TRUE(e.LoadModel("good.v3d", archive_));
    // Turn sorts DrawOrder, so the manual edits below come after it and would be undone only by a
    // fresh selection.
    e.Turn(0, 0, 0, 35);
    e.DrawOrder[0] = 2;  // a selection would reset this
    e.DrawOrder[2] = 0;
    try {
        e.LoadModel("bad.v3d", archive_);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "'x' is not a valid integer value");
    }
    // The failed load left the model table at its one good model.
    EXPECT_EQ(e.ModelCount, 1);
    EXPECT_EQ(e.DrawOrder[0], 2);  // not reselected
    // The next load takes the slot afresh: no point of the failed read remains.
    ASSERT_TRUE(e.ReadModel("small.v3d", archive_));
    ASSERT_EQ(e.Models[1].Points.size(), 1u);
    EXPECT_EQ(e.Models[1].Points[0].X, 4.0);
}

struct BadRecordCase {
    const char* name;
    std::string text;
    bool loads;         // LoadModel's result when nothing is thrown
    std::string error;  // the message when it throws
    // PointCount after the loaded model has been selected.
    std::int32_t points;
};

TEST_F(VectorEngineTest, BadRecordsLoadOrFailAsTheRulesSay) {
    // The record declares and holds 99999 points. The case expects 10001 because a selection takes
    // at most that many, as in the 10050-point test below.
    std::string longRecord = "cnt: 99999\r\n";
    for (int i = 0; i < 99999; ++i) longRecord += "pnt: " + std::to_string(i % 7) + ",0,0,0\r\n";
    std::string garbage;
    // The bytes are fixed but arbitrary; for i = 0 the value is 13, a carriage return, as the
    // case's name says.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);

    // A case with an empty error and loads false fails quietly by returning false, as the empty
    // record does; the others must throw with exactly the given message.
    const BadRecordCase cases[] = {
        {"empty", "", false, "", 0},
        {"count only", "cnt: 3", false, "List index out of bounds (1)", 0},
        {"count 0", "cnt: 0\r\n", true, "", 0},
        {"count larger than the lines", "cnt: 3\r\npnt: 1,1,1,1\r\n", false, "List index out of bounds (2)", 0},
        {"enormous count", "cnt: 2000000000\r\npnt: 1,1,1,1\r\npnt: 1,1,1,1", false, "List index out of bounds (3)", 0},
        {"negative count", "cnt: -3\r\n", false, "Range check error", 0},
        {"blank before a number", "cnt: 1\r\npnt:  1,  2,   3,    4", true, "", 1},
        {"blank after a number", "cnt: 1\r\npnt: 1,2 ,3,4", false, "'2 ' is not a valid integer value", 0},
        {"hexadecimal edges", "cnt: 2\r\npnt: $FFFFFFFF,$80000000,-$80000000,0x7fffffff\r\npnt: $0,x0,0X00000000,$1",
         true, "", 2},
        {"nine hexadecimal digits", "cnt: 1\r\npnt: $123456789,0,0,0", false,
         "'$123456789' is not a valid integer value", 0},
        {"100 000 lines", longRecord, true, "", 10001},
        {"binary garbage (its first byte is a CR)", garbage, false, "'' is not a valid integer value", 0},
    };
    for (const BadRecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over with a fresh archive holding the document, one good model and the
        // case record. Engine then builds a new engine, so no state is carried from one case to
        // the next.
        records_ = {{"still.xml", kStillDocument}, {"good.v3d", Record({"5,5,5,5"})}, {"case.v3d", c.text}};
        WriteArchive();
        TVectorParticleEngine& e = Engine();
        // The good model takes slot 0, so a case that loads becomes model 1 and a failure leaves
        // the count at 1.
        ASSERT_TRUE(e.LoadModel("good.v3d", archive_));
        bool loaded = false;
        std::string error;
        try {
            loaded = e.LoadModel("case.v3d", archive_);
        } catch (const EModelRecordError& x) {
            error = x.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(e.ModelCount, loaded ? 2 : 1);
        // LoadModel selects model 0 whether or not the case loaded.
        EXPECT_EQ(e.CurrentModel, 0);
        // A loaded model is also selected, turned and rendered, to show its points can be used,
        // including the oversized one.
        if (loaded) {
            e.SelectModel(1);
            EXPECT_EQ(e.PointCount, c.points);
            e.Turn(0.3, 0.2, 0.1, 35);
            e.Render();
        }
    }
}

TEST_F(VectorEngineTest, HexadecimalEdgesBecomeTheirPatterns) {
    // "$", "x" and "0x" each mark hexadecimal, and a minus sign may come first. Values are 32-bit
    // patterns, so $FFFFFFFF reads as -1 and $80000000 as the int32 minimum.
    TVectorParticleEngine& e = EngineWithModel({"$10,-x1F,0x0A,$FFFFFFFF", "$80000000,$7FFFFFFF,-$1,0"});
    EXPECT_EQ(e.Points[0].X, 16.0);
    // -x1F is minus 0x1F, that is -31.
    EXPECT_EQ(e.Points[0].Y, -31.0);
    EXPECT_EQ(e.Points[0].Z, 10.0);
    EXPECT_EQ(e.Points[0].Tag, -1);
    EXPECT_EQ(e.Points[1].X, -2147483648.0);
    EXPECT_EQ(e.Points[1].Y, 2147483647.0);
    EXPECT_EQ(e.Points[1].Z, -1.0);
}

TEST_F(VectorEngineTest, TableOf101ModelsRefusesTheNext) {
    records_["one.v3d"] = Record({"1,0,0,0"});
    records_["two.v3d"] = Record({"2,0,0,0", "2,0,0,0"});
    WriteArchive();
    TVectorParticleEngine& e = Engine();
    // MaxModels loads all succeed, and the count of 101 checked below fixes its value.
    for (int i = 0; i < TVectorParticleEngine::MaxModels; ++i) ASSERT_TRUE(e.ReadModel("one.v3d", archive_)) << i;
    EXPECT_EQ(e.ModelCount, 101);
    // Selecting the last slot first shows that the refused LoadModel still moves the selection
    // back to model 0.
    e.SelectModel(100);
    EXPECT_FALSE(e.LoadModel("two.v3d", archive_));
    EXPECT_FALSE(e.ReadModel("two.v3d", archive_));
    EXPECT_EQ(e.ModelCount, 101);
    EXPECT_EQ(e.CurrentModel, 0);  // LoadModel still selects model 0
    // One point, as in one.v3d, which fills slot 0.
    EXPECT_EQ(e.PointCount, 1);
}

TEST_F(VectorEngineTest, ModelLargerThanTheWorkingArraysSelectsItsFirstPoints) {
    std::vector<std::string> lines;
    // The tag equals the line index, so Points[i].Tag tells which stored point ended up at working
    // index i.
    for (int i = 0; i < 10050; ++i) lines.push_back(std::to_string(i % 20 - 10) + ",0,0," + std::to_string(i));
    TVectorParticleEngine& e = EngineWithModel(lines);
    EXPECT_EQ(e.Models[0].PointCount, 10050);
    // The model keeps all 10050 points, but the working arrays take only the first MaxPoints of
    // them, in record order.
    EXPECT_EQ(e.PointCount, TVectorParticleEngine::MaxPoints);
    EXPECT_EQ(e.Points[10000].Tag, 10000);
    EXPECT_EQ(e.DrawOrder[10000], 10000);
    e.Turn(0.1, 0.2, 0.3, 35);
    e.Render();
    // The render asks for more spawns than the pool holds, and it stops at the capacity of 5000.
    EXPECT_EQ(e.ParticleSystem->Count(), 5000);
}

// ---- Projection -----------------------------------------------------------

TEST_F(VectorEngineTest, TurnProjectsAndRenderSpawnsAtTheRoundedPositionPlusOffsets) {
    // The expected values fit 320 + 512 × x / (35 + z) for the panel's centre column. For x = 10
    // and z = 0 this gives about 466.29, while y stays at the centre row 240.
    TVectorParticleEngine& e = EngineWithModel({"10,0,0,3"});
    e.Turn(0, 0, 0, 35);
    EXPECT_NEAR(e.Projected[0].X, 466.29, 0.005);
    EXPECT_EQ(e.Projected[0].Y, 240.0);
    EXPECT_EQ(e.Projected[0].Z, 0.0);
    EXPECT_EQ(e.Projected[0].Tag, 3);
    e.OffsetX = -50;
    e.OffsetY = 25;
    e.Render();
    ASSERT_EQ(e.ParticleSystem->Count(), 1);
    // Render rounds 466.29 to 466 and adds OffsetX -50, giving 416. The row 240 plus OffsetY 25
    // gives 265.
    EXPECT_EQ(ParticleAt(0), (Point2{416, 265}));
}

struct TurnCase {
    const char* name;
    std::string point;
    double dx, dy, dz;
    double x, y, z;        // projected
    // Spawn position with both offsets left at zero.
    float spawnX, spawnY;  // with offsets 0
};

TEST_F(VectorEngineTest, QuarterTurns) {
    const TurnCase cases[] = {
        {"about z: +x goes down", "7,0,0,0", 0, 0, kQuarter, 320, 342.4, 0, 320, 342},
        {"about y: +x comes nearer", "10,0,0,0", 0, kQuarter, 0, 320, 240, -10, 320, 240},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        TVectorParticleEngine& e = EngineWithModel({c.point});
        e.Turn(c.dx, c.dy, c.dz, 35);
        EXPECT_NEAR(e.Projected[0].X, c.x, 1e-9);
        EXPECT_NEAR(e.Projected[0].Y, c.y, 1e-9);
        EXPECT_NEAR(e.Projected[0].Z, c.z, 1e-9);
        e.Render();
        EXPECT_EQ(ParticleAt(0), (Point2{c.spawnX, c.spawnY}));
    }
}

TEST_F(VectorEngineTest, PanelSizeIsReadAtEveryProjection) {
    // The origin projects to the panel's centre whatever the angles are.
    TVectorParticleEngine& e = EngineWithModel({"0,0,0,0"});
    e.Turn(1, 2, 3, 35);
    EXPECT_EQ(e.Projected[0].X, 320.0);
    EXPECT_EQ(e.Projected[0].Y, 240.0);
    // The new centre is the integer half of each size: 713 / 2 gives 356 and 609 / 2 gives 304.
    panel_.SetSize(713, 609);
    e.Turn(0, 0, 0, 35);
    EXPECT_EQ(e.Projected[0].X, 356.0);
    EXPECT_EQ(e.Projected[0].Y, 304.0);
    EXPECT_EQ(e.Projected[0].Z, 0.0);
}

TEST_F(VectorEngineTest, AnglesAccumulateAndDistanceIsReplaced) {
    TVectorParticleEngine& e = Engine();
    e.Turn(0, 0, 0, 7);
    EXPECT_EQ(e.AngleX, 0.0);
    EXPECT_EQ(e.Distance, 7.0);
    // 400 turns of 0.02 add up to 8 radians on each axis, more than one full turn, and the angles
    // are kept as they are.
    for (int i = 0; i < 400; ++i) e.Turn(0.02, 0.02, 0.02, 35);
    EXPECT_NEAR(e.AngleX, 8.0, 1e-9);  // never brought back into one turn
    EXPECT_NEAR(e.AngleY, 8.0, 1e-9);
    EXPECT_NEAR(e.AngleZ, 8.0, 1e-9);
    // Each Turn replaces the distance with its last argument rather than adding to it.
    EXPECT_EQ(e.Distance, 35.0);
}

TEST_F(VectorEngineTest, HalvesRoundToEvenBeforeTheOffsetIsAdded) {
    TVectorParticleEngine& e = EngineWithModel({"0,0,0,0", "0,0,0,0"});
    // The projected values are set by hand without a Turn, so Render uses them as they stand.
    e.Projected[0].X = 466.5;
    e.Projected[1].X = 467.5;
    e.Projected[0].Y = e.Projected[1].Y = -0.5;
    e.OffsetX = -50;
    e.OffsetY = 3;
    e.Render();
    ASSERT_EQ(e.ParticleSystem->Count(), 2);
    // 466.5 rounds to the even 466, then -50 gives 416. 467.5 rounds to 468, giving 418. Both y
    // values of -0.5 round to 0, so the offset of 3 is all that remains.
    EXPECT_EQ(ParticleAt(0), (Point2{416, 3}));
    EXPECT_EQ(ParticleAt(1), (Point2{418, 3}));
}

TEST_F(VectorEngineTest, PointsThroughZeroDepthSaturateInsteadOfOverflowing) {
    // (1, 0, -35) at distance 35: the x position is infinite, y is 0 / 0.
    TVectorParticleEngine& e = EngineWithModel({"1,0,-35,0", "-1,0,-35,0"});
    e.Turn(0, 0, 0, 35);
    e.OffsetX = 100;
    e.OffsetY = -7;
    e.Render();
    ASSERT_EQ(e.ParticleSystem->Count(), 2);
    // Both points sit at the same depth, and the sort swaps them, so spawn 0 is the point at x =
    // -1.
    ASSERT_EQ(Order(e), (std::vector<std::int32_t>{1, 0}));  // equal depths swap
    // Minus infinity saturates to the int32 minimum before the offset is added, and the 0 / 0 row
    // gives 0, so y is the offset -7 alone.
    EXPECT_EQ(ParticleAt(0), (Point2{-2147483648.0f + 100, -7}));
    // Plus infinity saturates to the int32 maximum. At float precision, adding 100 to it leaves
    // the same float, 2147483648.
    EXPECT_EQ(ParticleAt(1), (Point2{2147483647.0f, -7}));
}

// ---- Depth order and spawning ---------------------------------------------

TEST_F(VectorEngineTest, EqualDepthsMoveOnEveryProjection) {
    // Every point has depth 0, so only the handling of ties moves them. Two points swap, three
    // reverse, four swap their halves, and a second Turn brings the identity back.
    const struct {
        int points;
        std::vector<std::int32_t> once, twice;
    } cases[] = {
        {2, {1, 0}, {0, 1}},
        {3, {2, 1, 0}, {0, 1, 2}},
        {4, {2, 3, 0, 1}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        for (int i = 0; i < c.points; ++i) lines.push_back(std::to_string(i) + ",0,0,0");  // all at depth 0
        TVectorParticleEngine& e = EngineWithModel(lines);
        e.Turn(0, 0, 0, 35);
        EXPECT_EQ(Order(e), c.once) << c.points;
        e.Turn(0, 0, 0, 35);
        EXPECT_EQ(Order(e), c.twice) << c.points;
        e.Turn(0, 0, 0, 35);
        e.SelectModel(0);
        std::vector<std::int32_t> identity(static_cast<std::size_t>(c.points));
        std::iota(identity.begin(), identity.end(), 0);
        // The third Turn leaves the order shuffled, so the identity seen here comes from
        // SelectModel.
        EXPECT_EQ(Order(e), identity) << "a selection resets the order";
    }
}

TEST_F(VectorEngineTest, RenderSpawnsFarthestFirstUntilThePoolIsFull) {
    // 6000 lattice points in a 20 × 20 × 15 block: more than the pool holds.
    std::vector<std::string> lines;
    // 15 layers of 20 × 20 make 6000 points, 1000 more than the pool holds.
    for (int z = -7; z <= 7; ++z)
        for (int y = -10; y < 10; ++y)
            for (int x = -10; x < 10; ++x)
                lines.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + ",0");
    TVectorParticleEngine& e = EngineWithModel(lines);
    e.Turn(0.4, 0.5, 0.6, 35);
    e.Render();
    ASSERT_EQ(e.ParticleSystem->Count(), 5000);
    double nearestDrawn = 1e300;
    for (std::int32_t k = 0; k < 5000; ++k) {
        const TVectorPoint& p = e.Projected[static_cast<std::size_t>(e.DrawOrder[static_cast<std::size_t>(k)])];
        // The offsets are zero, so spawn k must sit at the rounded projection of the point
        // DrawOrder[k] names.
        const Point2 expected{static_cast<float>(std::nearbyint(p.X)), static_cast<float>(std::nearbyint(p.Y))};
        ASSERT_EQ(ParticleAt(k), expected) << k;
        nearestDrawn = std::min(nearestDrawn, p.Z);
    }
    // Every point left without a particle lies no deeper than the nearest drawn one. A larger Z is
    // farther here, so the farthest points were spawned first.
    for (std::int32_t k = 5000; k < e.PointCount; ++k) {
        ASSERT_LE(e.Projected[static_cast<std::size_t>(e.DrawOrder[static_cast<std::size_t>(k)])].Z, nearestDrawn) << k;
    }
    e.Render();  // the long-lived particles keep the pool full: nothing more is born
    EXPECT_EQ(e.ParticleSystem->Count(), 5000);
}

TEST_F(VectorEngineTest, BeforeTheFirstTurnEveryParticleIsBornAtTheOffsets) {
    // No Turn comes before Render, so every spawn lands exactly on (OffsetX, OffsetY), whatever
    // the point's coordinates.
    TVectorParticleEngine& e = EngineWithModel({"3,4,5,0", "-8,2,1,0", "9,9,9,9"});
    e.OffsetX = 12;
    e.OffsetY = -30;
    e.Render();
    ASSERT_EQ(e.ParticleSystem->Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(ParticleAt(i), (Point2{12, -30})) << i;
}

TEST_F(VectorEngineTest, WithoutPointsRenderStillAdvancesAndDraws) {
    // An empty list still makes the record "cnt: 0", which loads as a model without points.
    TVectorParticleEngine& e = EngineWithModel({});
    e.Turn(0.1, 0.1, 0.1, 35);
    // The particle is spawned directly, since the model has no points of its own to spawn.
    ASSERT_TRUE(e.ParticleSystem->Spawn(5, 5));
    canvas_.ClearBatch();
    e.Render();
    ASSERT_EQ(e.ParticleSystem->Count(), 1);
    // After one Render the hand-made particle has aged 0.1 and is still alive.
    EXPECT_FLOAT_EQ(e.ParticleSystem->Particle(0).Age, 0.1f);
    // Clearing the batch first means the four vertices come from this Render alone.
    EXPECT_EQ(canvas_.Batch().vertices.size(), 4u);  // one quad
}

TEST_F(VectorEngineTest, RenderDrawsEveryLiveParticleAndSetAlphaReachesTheSystem) {
    TVectorParticleEngine& e = EngineWithModel({"1,0,0,0", "0,1,0,0", "0,0,1,0"});
    e.Turn(0, 0, 0, 35);
    e.SetAlpha(128);
    EXPECT_EQ(e.Alpha, 128);
    // SetAlpha stores the value on the engine and also passes it on to its particle system.
    EXPECT_EQ(e.ParticleSystem->Alpha, 128);
    canvas_.ClearBatch();
    e.Render();
    const platform::SpriteBatch& batch = canvas_.Batch();
    // Three points give three particles and three quads of four vertices, all in a single draw
    // call.
    ASSERT_EQ(batch.vertices.size(), 12u);
    ASSERT_EQ(batch.calls.size(), 1u);
    // The additive effect comes from the document, and the image is the engine's own choice.
    EXPECT_EQ(batch.calls[0].effect, EffectAdd);
    EXPECT_EQ(batch.calls[0].image, images_.FindImage("particles.image"));
    for (const platform::BatchVertex& v : batch.vertices) EXPECT_EQ(AlphaOf(v.colour), 128u);
}

// ---- The show's own model and particle document ---------------------------

TEST_F(VectorEngineTest, ShowModelIsCentredAndFitsThePool) {
    // The show's real model and particle document are read from the media folder into the archive
    // records.
    for (const char* name : {"gx.v3d", "vectorparticles.xml"}) {
        records_[name] = testsupport::ReadFile(testsupport::MediaRecordPath(name));
        ASSERT_FALSE(records_[name].empty()) << name;
    }
    // The panel takes the show's back-buffer size, so the projection uses the show's screen
    // centre.
    panel_.SetSize(ShowBackBufferSize.width, ShowBackBufferSize.height);
    WriteArchive();
    TVectorParticleEngine& e = Engine("vectorparticles.xml");
    ASSERT_TRUE(e.LoadModel("gx.v3d", archive_));

    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (std::int32_t i = 0; i < e.PointCount; ++i) {
        const TVectorPoint& p = e.Points[static_cast<std::size_t>(i)];
        const double c[3] = {p.X, p.Y, p.Z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
        // Every point lies within half the show's viewing distance of the origin.
        EXPECT_LT(std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z), ShowModelDistance / 2) << i;
    }
    // Equal and opposite bounds on every axis mean the model is centred on the origin.
    EXPECT_EQ(lo[0], -hi[0]);
    EXPECT_EQ(lo[1], -hi[1]);
    EXPECT_EQ(lo[2], -hi[2]);
    // The x extent must lie between 12 and 20 units, and the depth extent must be at least 1.
    EXPECT_GE(hi[0] - lo[0], 12);
    EXPECT_LE(hi[0] - lo[0], 20);
    EXPECT_GE(hi[2] - lo[2], 1);

    // The show: one projection at its distance, then a turn per tick and frames in
    // between. Every frame must find room for a particle at every point.
    e.Turn(0, 0, 0, ShowModelDistance);
    std::int32_t peak = 0;
    for (int frame = 0; frame < 300; ++frame) {
        const std::int32_t before = e.ParticleSystem->Count();
        // The live count plus one spawn for every point is the most the pool could need if nothing
        // died during the frame.
        peak = std::max(peak, before + e.PointCount);
        e.Render();
        // After each frame at least one particle per point is alive, so no spawn was refused.
        ASSERT_GE(e.ParticleSystem->Count(), e.PointCount);
        e.Turn(ShowModelTurnStep, ShowModelTurnStep, ShowModelTurnStep, ShowModelDistance);
        canvas_.ClearBatch();
    }
    // The peak must stay under the capacity of 5000 for every frame to have had room.
    EXPECT_LT(peak, 5000);
    // Writes both figures into the test's XML report; the printf below shows them on the console
    // too.
    RecordProperty("points", e.PointCount);
    RecordProperty("peak_particles", peak);
    std::printf("gx.v3d: %d points, at most %d live particles while spawning\n", e.PointCount, peak);
}

}  // namespace
