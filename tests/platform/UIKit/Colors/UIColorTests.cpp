/*
 * Tests UIColor's component getters in extended sRGB, hue-saturation-brightness conversion both
 * ways, device RGB clamping, equality across colour kinds, and named colours read from a bundle's
 * Colors.json. The named-colour test writes its catalogue under the fixture's home() folder. The
 * last test uses the app's own catalogue through UIColor::named's default bundle.
 */
#include "QuillTest.h"

#include "Foundation/Bundle.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"

#include <fstream>

using namespace UIKit;

namespace {

class UIColorTest : public QuillTesting::QuillTest { };

TEST_F(UIColorTest, RGBAndGreyColoursGiveComponentsPatternsDoNot)
{
    // Outputs start at 9 so a getter that wrote nothing would show.
    CGFloat r = 9, g = 9, b = 9, a = 9;
    EXPECT_TRUE(UIColor(0.2, -0.1, 1.5, 0.5).getRed(&r, &g, &b, &a));
    // Extended sRGB: nothing is clamped.
    EXPECT_EQ(r, 0.2);
    EXPECT_EQ(g, -0.1);
    EXPECT_EQ(b, 1.5);
    EXPECT_EQ(a, 0.5);

    EXPECT_TRUE(UIColor::withWhite(0.25, 1).getRed(&r, &g, &b, &a));
    EXPECT_EQ(std::vector<CGFloat>({ r, g, b, a }), std::vector<CGFloat>({ 0.25, 0.25, 0.25, 1 }));
    CGFloat w = 0;
    // getWhite accepts nullptr for the alpha it does not need.
    EXPECT_TRUE(UIColor::withWhite(0.25, 1).getWhite(&w, nullptr));
    EXPECT_EQ(w, 0.25);

    auto pattern = UIColor::withPatternImage(UIImage::create());
    r = g = b = a = 7;
    CGFloat h = 7, s = 7, v = 7;
    EXPECT_FALSE(pattern.getRed(&r, &g, &b, &a));
    EXPECT_FALSE(pattern.getHue(&h, &s, &v, &a));
    EXPECT_FALSE(pattern.getWhite(&w, &a));
    // A failed getter leaves its outputs alone.
    EXPECT_EQ(std::vector<CGFloat>({ r, g, b, a, h, s, v }), std::vector<CGFloat>(7, 7));
    EXPECT_EQ(pattern.deviceRGBColor(), std::nullopt);
}

struct HSBCase {
    UIColor colour;
    CGFloat hue, saturation, brightness;
};

TEST_F(UIColorTest, HueSaturationBrightnessBothWays)
{
    // Hue is a fraction of a turn: green 1/3, blue 2/3, magenta 5/6. For (0.5, 0.25, 0.25),
    // brightness is the max, 0.5, and saturation is (0.5 - 0.25) / 0.5 = 0.5. Hue is 0 because red
    // is largest. Greys have saturation 0 and hue 0.
    const HSBCase cases[] = {
        { UIColor(1, 0, 0, 1), 0, 1, 1 },
        { UIColor(0, 1, 0, 1), 1.0 / 3, 1, 1 },
        { UIColor(0, 0, 1, 1), 2.0 / 3, 1, 1 },
        { UIColor(1, 0, 1, 1), 5.0 / 6, 1, 1 },
        { UIColor(0.5, 0.25, 0.25, 1), 0, 0.5, 0.5 },
        { UIColor(0, 0, 0, 1), 0, 0, 0 },
        { UIColor::withWhite(0.6, 1), 0, 0, 0.6 },
    };
    for (auto& c : cases) {
        CGFloat h, s, v, a;
        ASSERT_TRUE(c.colour.getHue(&h, &s, &v, &a));
        EXPECT_NEAR(h, c.hue, 1e-12);
        EXPECT_NEAR(s, c.saturation, 1e-12);
        EXPECT_NEAR(v, c.brightness, 1e-12);
        // Converting the HSB values back must reproduce the original RGB to within 1e-12.
        auto back = UIColor::withHue(h, s, v, a);
        EXPECT_NEAR(back.red(), c.colour.red(), 1e-12);
        EXPECT_NEAR(back.green(), c.colour.green(), 1e-12);
        EXPECT_NEAR(back.blue(), c.colour.blue(), 1e-12);
    }
    // Inputs outside 0...1 are clamped; hue 1 is red again.
    EXPECT_EQ(UIColor::withHue(1, 1, 1, 1), UIColor(1, 0, 0, 1));
    // Saturation 2 clamps to 1 and brightness -1 clamps to 0. Zero brightness is black whatever
    // the hue.
    EXPECT_EQ(UIColor::withHue(0.5, 2, -1, 1), UIColor(0, 0, 0, 1));
}

TEST_F(UIColorTest, DeviceRGBConversionClampsExtendedComponents)
{
    auto converted = UIColor(-0.1, 0.5, 1.2, 1).deviceRGBColor();
    ASSERT_TRUE(converted);
    EXPECT_EQ(*converted, (CGColor { 0, 0.5, 1, 1 }));
    EXPECT_EQ(UIColor::withCGColor({ 0.1, 0.2, 0.3, 0.4 }), UIColor(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(UIColor::white().withAlphaComponent(0.3).alpha(), 0.3);
    // Colours that look the same are equal, whatever their kind.
    EXPECT_EQ(UIColor::white(), UIColor(1, 1, 1, 1));
    EXPECT_EQ(UIColor::clear(), UIColor());
}

TEST_F(UIColorTest, NamedColoursComeFromTheCatalogue)
{
    auto folder = home() / "bundle";
    std::filesystem::create_directories(folder);
    // "accent" is six hex digits with 0x75 = 117 for green. "veil" has eight, so the last pair
    // 0x80 = 128 is alpha. "broken" has non-hex digits and "short" uses the three-digit form; both
    // are rejected.
    std::ofstream(folder / "Colors.json") << R"({"accent": "#0075FF", "veil": "#00000080", "broken": "#GG0000", "short": "#FFF"})";
    auto bundle = Foundation::Bundle::make(folder);

    auto accent = UIColor::named("accent", *bundle);
    ASSERT_TRUE(accent);
    EXPECT_EQ(*accent, UIColor(0, 117 / 255.0, 1, 1));
    EXPECT_EQ(UIColor::named("veil", *bundle)->alpha(), 128 / 255.0);
    // Lookup is case-sensitive.
    EXPECT_EQ(UIColor::named("Accent", *bundle), std::nullopt);
    EXPECT_EQ(UIColor::named("broken", *bundle), std::nullopt);
    EXPECT_EQ(UIColor::named("short", *bundle), std::nullopt);

    // home() itself holds no Colors.json, so every name is missing.
    auto empty = Foundation::Bundle::make(home());
    EXPECT_EQ(UIColor::named("accent", *empty), std::nullopt);
}

TEST_F(UIColorTest, TheAppsCatalogueHasItsColours)
{
    // Both spellings of the nav tint name are looked up, so the app's catalogue must hold both.
    for (const char* name : { "navTintColor", "NavTintColor", "backgroundColor" })
        EXPECT_TRUE(UIColor::named(name)) << name;
}

} // namespace
