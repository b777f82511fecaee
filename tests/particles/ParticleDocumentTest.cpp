// Particle documents read into TXParticleSystem: every key into its field, the
// defaults and value rules, the rate, roots and sections, loading from the archive
// with the image resolved, emitter lists taken from `source` documents (relative
// paths, chains that loop), and broken documents that load or are refused without
// a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>

#include "tests/support/Archive.hpp"
#include "tests/support/Files.hpp"
#include "tests/support/Xml.hpp"
#include "particles/XParticles.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/graphics/Image.hpp"
#include "platform/graphics/ImageList.hpp"
#include "platform/media/MediaArchive.hpp"

using testsupport::FixturePath;
using testsupport::ScratchFolder;

namespace {

constexpr float Radians(long double degrees) {
    return static_cast<float>(degrees / 180.0L * std::numbers::pi_v<long double>);
}

// Loads the full.xml fixture and compares each field with EXPECT_EQ, so every value, degrees
// converted to radians included, must match the expected float exactly.
TEST(ParticleDocument, EveryKeyLandsInItsField) {
    TXParticleSystem system(10);
    ASSERT_TRUE(system.LoadFromFile(FixturePath("particles/full.xml")));
    const TXParticleSettings& s = system.Settings();
    EXPECT_EQ(s.Uid, "full-1");
    EXPECT_EQ(s.Lifetime, 2.5f);
    EXPECT_TRUE(s.BackwardRender);
    EXPECT_EQ(s.ImageName, "spark.image");
    // No image list is set (Images starts null), so the name is kept but no image is looked up.
    EXPECT_EQ(s.Image, nullptr);
    EXPECT_EQ(s.Pattern, 3);
    EXPECT_EQ(s.DrawFx, EffectAdd);
    EXPECT_EQ(s.LifeMin, 0.75f);
    EXPECT_EQ(s.LifeMax, 1.25f);
    EXPECT_EQ(s.Middle, 0.25f);
    // The colours keep alpha in the top byte, as in the opaque-red case below.
    EXPECT_EQ(s.ColorStart, 0xFF102030u);
    EXPECT_EQ(s.ColorMid, 0x80204060u);
    EXPECT_EQ(s.ColorEnd, 0x00FFFFFFu);
    EXPECT_EQ(s.ColorRnd, 0.5f);
    EXPECT_EQ(s.AlphaRnd, 0.0f);
    EXPECT_EQ(s.FrameEnd, 7);
    EXPECT_EQ(s.Rate, 120);
    // The document gives direction, spread and spin in degrees; the settings hold radians.
    EXPECT_EQ(s.Direction, Radians(180));
    EXPECT_TRUE(s.Relative);
    EXPECT_EQ(s.Spread, Radians(45));
    EXPECT_EQ(s.Threads, 4);
    EXPECT_TRUE(s.Indexed);
    EXPECT_EQ(s.ScaleRnd, 0.125f);
    EXPECT_EQ(s.ScaleStart, (Point2{0.5f, 0.25f}));
    EXPECT_EQ(s.ScaleMid, (Point2{2.0f, 3.0f}));
    EXPECT_EQ(s.ScaleEnd, (Point2{-1.0f, 4.5f}));
    EXPECT_EQ(s.SpinMin, Radians(-90));
    EXPECT_EQ(s.SpinMax, Radians(360));
    EXPECT_EQ(s.VelocityMin, 10.0f);
    EXPECT_EQ(s.VelocityMax, 20.5f);
    EXPECT_EQ(s.GravityMin, -1.0f);
    EXPECT_EQ(s.GravityMax, 2.0f);
    EXPECT_EQ(s.AccelMin, 3.0f);
    EXPECT_EQ(s.AccelMax, 4.0f);
    EXPECT_EQ(s.TangAccelMin, -5.0f);
    EXPECT_EQ(s.TangAccelMax, 6.0f);
    // The rectangle's order is left, top, right, bottom, so this is x from −10 to 700 and y from
    // −20 to 600.
    EXPECT_EQ(s.ClipRect, (TXClipRect{-10, -20, 700, 600}));
    // Points rounded halves-to-even: 2.5 → 2, 3.5 → 4, −1.5 → −2, −0.5 → 0.
    EXPECT_EQ(system.Emitters(), (TEmitters{{1, 2}, {2, 4}, {-2, 0}}));
}

// One "xsettings" element per case, read into a fresh system with LoadSettings.
struct SettingsCase {
    // Label passed to SCOPED_TRACE, so a failure names its case.
    const char* name;
    // XML text whose root is the xsettings element itself, not a whole document.
    const char* xsettings;
    // Assertions run on the settings after LoadSettings.
    std::function<void(const TXParticleSettings&)> check;
};

TEST(ParticleDocument, DefaultsAndValueRules) {
    const SettingsCase cases[] = {
        {"empty settings are all zero, not the reset values", "<xsettings/>",
         [](const TXParticleSettings& s) {
             // A new system's Middle is 0.5, but LoadSettings sets every field, so a key with no
             // element reads as zero.
             EXPECT_EQ(s.Middle, 0.0f);
             EXPECT_EQ(s.Lifetime, 0.0f);
             EXPECT_EQ(s.DrawFx, EffectNone);  // no "texture": no blending of its own
             EXPECT_EQ(s.Threads, 0);
             // With no scale element at all the scales are (0, 0); the next case shows that an
             // empty one gives (1, 1).
             for (Point2 scale : {s.ScaleStart, s.ScaleMid, s.ScaleEnd}) EXPECT_EQ(scale, (Point2{0, 0}));
         }},
        {"an attribute in other letter case is another attribute", R"(<xsettings><system Lifetime="5"/></xsettings>)",
         [](const TXParticleSettings& s) { EXPECT_EQ(s.Lifetime, 0.0f); }},
        {"an empty scale element gives (1, 1) everywhere", "<xsettings><scale/></xsettings>",
         [](const TXParticleSettings& s) {
             for (Point2 scale : {s.ScaleStart, s.ScaleMid, s.ScaleEnd}) EXPECT_EQ(scale, (Point2{1, 1}));
         }},
        {"a missing scale coordinate is 1", R"(<xsettings><scale><start x="2"/><end y="0.5"/></scale></xsettings>)",
         [](const TXParticleSettings& s) {
             // Each coordinate that is not given falls back to 1 on its own, and so does a whole
             // mid element that is not given.
             EXPECT_EQ(s.ScaleStart, (Point2{2, 1}));
             EXPECT_EQ(s.ScaleMid, (Point2{1, 1}));
             EXPECT_EQ(s.ScaleEnd, (Point2{1, 0.5f}));
         }},
        {"threads without count is one thread", "<xsettings><emission><threads/></emission></xsettings>",
         [](const TXParticleSettings& s) {
             // An empty threads element gives one thread, and Indexed stays off.
             EXPECT_EQ(s.Threads, 1);
             EXPECT_FALSE(s.Indexed);
         }},
        {"threads outside emission is not read", "<xsettings><threads count=\"3\"/></xsettings>",
         [](const TXParticleSettings& s) { EXPECT_EQ(s.Threads, 0); }},
        {"pattern without anim runs down to 0", R"(<xsettings><texture pattern="5"/></xsettings>)",
         [](const TXParticleSettings& s) {
             EXPECT_EQ(s.Pattern, 5);
             // Without an anim element FrameEnd is 0, so the frame runs down from pattern 5 to 0.
             EXPECT_EQ(s.FrameEnd, 0);
             EXPECT_EQ(s.DrawFx, EffectBlend);  // "texture" without "drawfx"
         }},
        {"frameend −1 means no animation",
         R"(<xsettings><texture pattern="5" drawfx="glow"/><anim frameend="-1"/></xsettings>)",
         [](const TXParticleSettings& s) {
             EXPECT_EQ(s.FrameEnd, -1);
             // The unknown drawfx name "glow" gives EffectBlend, the same as a texture with no
             // drawfx.
             EXPECT_EQ(s.DrawFx, EffectBlend);
         }},
        {"direction 90 is π/2", R"(<xsettings><emission direction="90"/></xsettings>)",
         [](const TXParticleSettings& s) { EXPECT_EQ(s.Direction, Radians(90)); }},
        {"opaque red in hexadecimal",
         R"(<xsettings><color start="$FFFF0000" mid="0xFFFF0000" end="4294901760"/></xsettings>)",
         [](const TXParticleSettings& s) {
             // The "$" and "0x" prefixes both read hexadecimal.
             EXPECT_EQ(s.ColorStart, 0xFFFF0000u);
             EXPECT_EQ(s.ColorMid, 0xFFFF0000u);
             EXPECT_EQ(s.ColorEnd, 0u);  // the same value in decimal is not accepted
         }},
        {"a negative decimal colour reaches the high alphas", R"(<xsettings><color start="-65536"/></xsettings>)",
         [](const TXParticleSettings& s) { EXPECT_EQ(s.ColorStart, 0xFFFF0000u); }},
        {"rate 30", R"(<xsettings><emission rate="30"/></xsettings>)",
         [](const TXParticleSettings& s) { EXPECT_EQ(s.Rate, 30); }},
        {"rate 30.0 is not an integer", R"(<xsettings><emission rate="30.0"/></xsettings>)",
         [](const TXParticleSettings& s) { EXPECT_EQ(s.Rate, 0); }},
        {"a force missing from forces stays 0", R"(<xsettings><forces><gravity min="1" max="2"/></forces></xsettings>)",
         [](const TXParticleSettings& s) {
             // Gravity is read while the velocity element is absent and stays 0.
             EXPECT_EQ(s.GravityMax, 2.0f);
             EXPECT_EQ(s.VelocityMin, 0.0f);
             EXPECT_EQ(s.VelocityMax, 0.0f);
         }},
        {"first element of a kind counts", R"(<xsettings><system lifetime="1"/><system lifetime="2"/></xsettings>)",
         [](const TXParticleSettings& s) { EXPECT_EQ(s.Lifetime, 1.0f); }},
        {"values out of range fall back", R"(<xsettings><particle lifemin="1e39" lifemax="-1e39" middle="nan"/>
             <emission rate="99999999999" spread="inf"/></xsettings>)",
         [](const TXParticleSettings& s) {
             // 1e39 is beyond the largest float (about 3.4e38), so both lives fall back to 0; nan,
             // inf and a rate beyond 32 bits also become 0.
             EXPECT_EQ(s.LifeMin, 0.0f);
             EXPECT_EQ(s.LifeMax, 0.0f);
             EXPECT_EQ(s.Middle, 0.0f);
             EXPECT_EQ(s.Rate, 0);
             EXPECT_EQ(s.Spread, 0.0f);
         }},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case parses its own text. ASSERT_NE ends the test if the text does not parse,
        // before the null root reaches LoadSettings.
        const auto root = testsupport::Xml(c.xsettings);
        ASSERT_NE(root, nullptr);
        // Each case gets a fresh system, so values from earlier cases cannot leak into it.
        TXParticleSystem system(1);
        system.LoadSettings(root.get());
        c.check(system.Settings());
        EXPECT_EQ(system.Emitters(), (TEmitters{{0, 0}}));  // no emitters child: the list stays
    }
}

// Particles live 10 s and the system lives 100 s, so none die and emission never ends within the
// one simulated second. Capacity 100 is above 30, so the pool does not cap the count.
TEST(ParticleDocument, RateDecidesTheEmission) {
    // Rate 30 emits 30 a second; 30.0 is not accepted and emits nothing.
    for (auto [rate, expected] : {std::pair{"30", 30}, {"30.0", 0}}) {
        // The rate text is spliced into an otherwise fixed document.
        const std::string text = std::string(
                                     R"(<xsettings><system lifetime="100"/><particle lifemin="10" lifemax="10"/>)") +
                                 R"(<emission rate=")" + rate + R"("/></xsettings>)";
        const auto root = testsupport::Xml(text);
        TXParticleSystem system(100);
        system.LoadSettings(root.get());
        system.Start();
        // Sixty steps of 1/60 s make one second: rate 30 gives 30 particles, and the refused
        // "30.0" leaves rate 0, which gives none.
        for (int i = 0; i < 60; ++i) system.Update(1.0f / 60.0f);
        EXPECT_EQ(system.Count(), expected) << rate;
    }
}

// Middle shows whether a settings element was applied: 0.5 means untouched, 0.25 comes from
// full.xml, and 0.0 means an element without that key was loaded.
TEST(ParticleDocument, RootsAndSections) {
    // A new system has the reset Middle 0.5; a loaded settings element replaces it.
    const struct {
        const char* file;
        bool result;
        float middle;
        TEmitters emitters;
    } cases[] = {
        {"full.xml", true, 0.25f, {{1, 2}, {2, 4}, {-2, 0}}},
        {"upper-case-root.xml", true, 0.0f, {{9, 9}}},  // settings without emitters keep the list
        {"emitters-only.xml", true, 0.5f, {{4, 5}, {6, 7}}},
        {"no-sections.xml", false, 0.5f, {{9, 9}}},
        {"wrong-root.xml", false, 0.5f, {{9, 9}}},
        {"not-xml.xml", false, 0.5f, {{9, 9}}},
        {"missing.xml", false, 0.5f, {{9, 9}}},
    };
    for (const auto& c : cases) {
        TXParticleSystem system(1);
        // A new system holds the emitter (0, 0). It is swapped for the marker (9, 9) so that a
        // load that leaves the list alone can be told apart.
        system.ClearEmitters();
        system.AddEmitter({9, 9});
        // In every case that returns false, neither Middle nor the emitters change, so a refused
        // file applies nothing.
        EXPECT_EQ(system.LoadFromFile(FixturePath(std::string("particles/") + c.file)), c.result) << c.file;
        EXPECT_EQ(system.Settings().Middle, c.middle) << c.file;
        EXPECT_EQ(system.Emitters(), c.emitters) << c.file;
    }

    // The capitalised root loads; its capitalised attributes are not the document's keys.
    TXParticleSystem system(1);
    ASSERT_TRUE(system.LoadFromFile(FixturePath("particles/upper-case-root.xml")));
    // The capitalised lifetime attribute is not read, so Lifetime stays 0 while the rate is still
    // read.
    EXPECT_EQ(system.Settings().Lifetime, 0.0f);
    EXPECT_EQ(system.Settings().Rate, 12);
    // With a zero lifetime, Start does not begin emitting, just as on a new system.
    system.Start();
    EXPECT_EQ(system.EmissionClock, -1.0f);  // loaded, but never emits
}

TEST(ParticleDocument, LoadsFromTheArchiveAndResolvesTheImage) {
    ScratchFolder folder;
    // The archive is built in a scratch folder with two documents: one names an image the list has
    // and one names an image it lacks.
    const auto path = folder.Path() / "media.asdb";
    ASSERT_TRUE(testsupport::WriteArchive(
        path, {
                  {"fire.xml", R"(<xparticles><xsettings><texture image="PARTICLES.image"/></xsettings></xparticles>)"},
                  {"other.xml", R"(<xparticles><xsettings><texture image="nothing.image"/></xsettings></xparticles>)"},
              }));
    platform::MediaArchive archive(path);

    platform::ImageList images;
    // A 2 × 2 image with 16 bytes, four per pixel, under the lower-case name the lookup must find.
    images.AddImage(std::make_unique<platform::Image>("particles.image", IntSize{2, 2}, IntSize{},
                                                      std::vector<std::uint8_t>(16), false));
    const platform::Image* particles = images.FindImage("particles.image");

    TXParticleSystem system(1);
    system.Images = &images;
    // Both lookups ignore letter case here: "FIRE.XML" finds the entry "fire.xml", and
    // "PARTICLES.image" finds "particles.image".
    ASSERT_TRUE(system.LoadFromArchive("FIRE.XML", archive));
    EXPECT_EQ(system.Image, particles);
    EXPECT_EQ(system.Settings().Image, particles);
    EXPECT_EQ(system.Settings().ImageName, "particles.image");  // the found image's own name

    // An image the list does not have leaves none, and the name as written.
    ASSERT_TRUE(system.LoadFromArchive("other.xml", archive));
    EXPECT_EQ(system.Image, nullptr);
    EXPECT_EQ(system.Settings().ImageName, "nothing.image");

    // Without an image list nothing is looked up.
    TXParticleSystem bare(1);
    // This is the same document as above, but with Images still null.
    ASSERT_TRUE(bare.LoadFromArchive("fire.xml", archive));
    EXPECT_EQ(bare.Image, nullptr);

    // A name the archive lacks and an archive file that does not exist both make the load return
    // false.
    EXPECT_FALSE(system.LoadFromArchive("missing.xml", archive));
    platform::MediaArchive absent(folder.Path() / "absent.asdb");
    EXPECT_FALSE(system.LoadFromArchive("fire.xml", absent));
}

class EmitterSourceTest : public ::testing::Test {
protected:
    // Writes an xparticles document with lifetime 1 and an emitters element holding the given
    // points. The source attribute is left out when source is empty. Returns the path that
    // folder_.Write gives.
    std::filesystem::path Document(const char* name, const std::string& source, const char* points) {
        const std::string sourceAttribute = source.empty() ? "" : " source=\"" + source + "\"";
        return folder_.Write(name, "<xparticles><xsettings><system lifetime=\"1\"/></xsettings><emitters" +
                                       sourceAttribute + ">" + points + "</emitters></xparticles>");
    }
    // The name joined to the scratch folder's path, used as a source attribute value.
    std::string Path(const char* name) const { return (folder_.Path() / name).string(); }

    ScratchFolder folder_;
};

TEST_F(EmitterSourceTest, SourcePointsComeFirst) {
    Document("points.xml", "", R"(<point x="100" y="200"/><point x="300" y="400"/>)");
    const auto root = testsupport::Xml("<emitters source=\"" + Path("points.xml") +
                                       R"("><point x="1" y="1"/><point x="2" y="2"/></emitters>)");
    TXParticleSystem system(1);
    // The source document's points come first, in its order, and then the element's own points.
    system.LoadEmitters(root.get());
    EXPECT_EQ(system.Emitters(), (TEmitters{{100, 200}, {300, 400}, {1, 1}, {2, 2}}));
    // The source's own settings are not read.
    EXPECT_EQ(system.Settings().Lifetime, 0.0f);

    // A missing source is skipped.
    const auto missing = testsupport::Xml("<emitters source=\"" + Path("none.xml") +
                                          R"("><point x="1" y="1"/></emitters>)");
    // Loading replaces the list instead of adding to it: the four points before are gone, and the
    // missing source adds none.
    system.LoadEmitters(missing.get());
    EXPECT_EQ(system.Emitters(), (TEmitters{{1, 1}}));
    EXPECT_FALSE(system.LoadEmittersFromFile(folder_.Path() / "none.xml"));
}

TEST_F(EmitterSourceTest, RelativeSourcesResolveAgainstTheCurrentFolder) {
    Document("points.xml", "", R"(<point x="5" y="6"/>)");
    // The working directory is for the whole process, so it is put back before the assertions run.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path());
    // There is no point of its own, so every emitter must come from the relative source.
    const auto root = testsupport::Xml(R"(<emitters source="points.xml"/>)");
    TXParticleSystem system(1);
    system.LoadEmitters(root.get());
    std::filesystem::current_path(previous);
    EXPECT_EQ(system.Emitters(), (TEmitters{{5, 6}}));
}

TEST_F(EmitterSourceTest, ChainsThatComeBackAreStopped) {
    // a → b → a, and c → c; each also names points of its own.
    Document("a.xml", Path("b.xml"), R"(<point x="1" y="0"/>)");
    Document("b.xml", Path("a.xml"), R"(<point x="2" y="0"/>)");
    Document("c.xml", Path("c.xml"), R"(<point x="3" y="0"/>)");

    TXParticleSystem system(1);
    EXPECT_TRUE(system.LoadFromFile(folder_.Path() / "a.xml"));
    // a names b, b names a again, and the return to a is stopped. So b gives its point (2, 0),
    // then a adds (1, 0), and no point repeats.
    EXPECT_EQ(system.Emitters(), (TEmitters{{2, 0}, {1, 0}}));
    // Loading only the emitters follows the same chain and gives the same list.
    EXPECT_TRUE(system.LoadEmittersFromFile(folder_.Path() / "a.xml"));
    EXPECT_EQ(system.Emitters(), (TEmitters{{2, 0}, {1, 0}}));
    EXPECT_TRUE(system.LoadFromFile(folder_.Path() / "c.xml"));
    // c names itself, so only its own point is kept.
    EXPECT_EQ(system.Emitters(), (TEmitters{{3, 0}}));

    // A long chain without a loop is followed to a fixed depth, then cut.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "chain" + std::to_string(i) + ".xml";
        const std::string next = Path(("chain" + std::to_string(i + 1) + ".xml").c_str());
        // chain99 names chain100, which is never written. Each file adds one point.
        Document(name.c_str(), next, "<point x=\"0\" y=\"0\"/>");
    }
    EXPECT_TRUE(system.LoadFromFile(folder_.Path() / "chain0.xml"));
    // Following the whole chain would give 100 points. The bounds only require that it goes deeper
    // than 10 and is cut before the end.
    EXPECT_GT(system.EmitterCount(), 10);
    EXPECT_LT(system.EmitterCount(), 100);
}

// Documents that are broken or absurd: loading and running them must not fault.
TEST(ParticleDocument, BadDocumentsNeverFault) {
    // 100000 nested xsettings elements, used both unclosed and closed below.
    std::string deep;
    std::string deepEnd;
    for (int i = 0; i < 100000; ++i) {
        deep += "<xsettings>";
        deepEnd += "</xsettings>";
    }
    std::string big = R"(<xparticles><xsettings><system lifetime="5"/><emission rate="600"/>)"
                      R"(<particle lifemin="1" lifemax="2" middle="0.5"/><scale/></xsettings><emitters>)";
    while (big.size() < 10u * 1024u * 1024u) big += R"(<point x="123.5" y="-77.25"/>)";
    big += "</emitters></xparticles>";

    const struct {
        const char* name;
        std::string text;
        // The value LoadFromFile must return for the case.
        bool loads;
        // When false, only positions may be non-finite. The absurd case puts emitters at 1e39 and
        // nan, while the other fields must still stay finite.
        bool finitePositions;
    } cases[] = {
        {"empty", "", false, true},
        {"unclosed", "<xparticles><xsettings>", false, true},
        {"wrong root", "<root><xsettings/></root>", false, true},
        {"deep nesting", "<xparticles>" + deep, false, true},
        {"deep nesting closed", "<xparticles>" + deep + deepEnd + "</xparticles>", true, true},
        {"ten megabytes", big, true, true},
        {"absurd numbers",
         R"(<xparticles><xsettings><system lifetime="3e38"/><texture pattern="-5"/>
            <particle lifemin="-1e39" lifemax="3e38" middle="1e38"/><color rnd="1e30" start="$FFFFFFFF"/>
            <anim frameend="2147483647"/><emission rate="2147483647" spread="3e38" direction="-3e38">
            <threads count="-2147483648"/></emission>
            <scale rnd="3e38"><start x="3e38" y="-3e38"/><mid x="-3e38" y="3e38"/><end x="3e38"/></scale>
            <spin min="3e38" max="-3e38"/><forces><velocity min="3e38" max="3e38"/><gravity min="-3e38" max="3e38"/>
            <accel min="3e38" max="3e38"/><tangaccel min="-3e38" max="-3e38"/></forces>
            <cliprect left="2147483647" top="-2147483648" right="-2147483648" bottom="2147483647"/>
            <emitters><point x="1e39" y="-3e38"/><point x="nan" y="inf"/></emitters></xsettings></xparticles>)",
         true, false},
        {"huge rate and tiny lives",
         R"(<xparticles><xsettings><system lifetime="1000"/><particle lifemin="1e-45" lifemax="1e-44" middle="0.5"/>
            <emission rate="2147483647"/><anim frameend="100"/><scale/><color start="$FF000000" end="$FFFFFFFF"/>
            </xsettings></xparticles>)",
         true, true},
        {"zero life and middles", R"(<xparticles><xsettings><system lifetime="10"/><emission rate="600"/>
            <particle lifemin="0" lifemax="1" middle="1"/><scale/></xsettings></xparticles>)",
         true, true},
    };
    // A 64 × 32 image split into four 32 × 16 patterns, four bytes to a pixel.
    const platform::Image image("particles.image", IntSize{64, 32}, IntSize{32, 16},
                                std::vector<std::uint8_t>(64 * 32 * 4), false);
    platform::Canvas canvas;
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With a capacity of 5000, the rate of 2147483647 tests the pool's limit rather than
        // allocation.
        TXParticleSystem system(5000);
        system.Canvas = &canvas;
        // Each case overwrites the same file.
        EXPECT_EQ(system.LoadFromFile(folder.Write("document.xml", c.text)), c.loads);
        // The texture is set after loading, because without an image list no image is resolved.
        system.SetTexture(&image);
        // Each frame spawns at a new point, updates, moves the system (moving the particles on
        // even frames) and renders. The batch is cleared first so it holds one frame only.
        system.StartAt({356, 304});
        for (int frame = 0; frame < 20; ++frame) {
            system.Spawn(frame, -frame);
            system.Update(1.0f / 60.0f);
            system.MoveBy({3, 1}, frame % 2 == 0);
            canvas.ClearBatch();
            system.Render(0, 0);
            // However many particles the rate asks for, the live count never passes the capacity.
            ASSERT_LE(system.Count(), system.Capacity());
        }
        // After twenty frames every live particle's scale, frame, colour, life and age must be
        // finite.
        for (std::int32_t i = 0; i < system.Count(); ++i) {
            const TXParticle& p = system.Particle(i);
            for (float v :
                 {p.Scale.x, p.Scale.y, p.ScaleRate.x, p.ScaleRate.y, p.FrameRate, p.Frame, p.Color.A, p.Color.R,
                  p.Color.G, p.Color.B, p.ColorRate.A, p.ColorRate.R, p.ColorRate.G, p.ColorRate.B, p.Life, p.Age}) {
                ASSERT_TRUE(std::isfinite(v)) << "particle " << i;
            }
            if (c.finitePositions) {
                ASSERT_TRUE(std::isfinite(p.Position.x) && std::isfinite(p.Position.y)) << "particle " << i;
            }
        }
    }
}

}  // namespace
