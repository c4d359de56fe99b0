/*
 * Checks the colour helpers: parsing hex text into an optional UIColor and writing it back as hex,
 * integer components, lightening and darkening, saturation and brightness extremes, perceived
 * lightness, asset-or-hex lookup, one-pixel images and random colours. Each test builds colours
 * directly and compares components within small tolerances. Pattern-image colours, which have no
 * RGB components, exercise the paths that give back nullopt or the colour unchanged. The asset
 * test points QUILLSCOPE_RESOURCES at a Colors.json in the fixture's home directory before any
 * lookup.
 */
#include "QuillTest.h"

#include "CoreGraphics/CGImage.h"
#include "Shell/UIColorExtensions.h"
#include "UIKit/UIImage.h"

#include <cmath>
#include <fstream>

using namespace Quillscope;
using UIKit::UIColor;

namespace {

class ColorHelperTest : public QuillTesting::QuillTest { };

// An empty expected means the text must be rejected.
struct HexCase {
    const char* text;
    std::optional<UIColor> expected;
};

TEST_F(ColorHelperTest, HexTexts)
{
    const UIColor white(1, 1, 1, 1);
    // Three-digit texts double each digit, so "F0A" reads FF 00 AA, giving blue 170 / 255.
    // Eight-digit texts put alpha first, so "#80FF0000" is alpha 0x80 = 128 over pure red.
    const HexCase cases[] = {
        { "FFF", white },
        { "#FFF", white },
        { "FFFFFF", white },
        { "#FFFFFF", white },
        { "FFFFFFFF", white },
        { "fff", white },
        { "0075FF", UIColor(0, 117 / 255.0, 1, 1) },
        { "F0A", UIColor(1, 0, 170 / 255.0, 1) },
        { "#80FF0000", UIColor(1, 0, 0, 128 / 255.0) },
        { "GG0000", UIColor(0, 0, 0, 1) },
        // A pair F then G reads 15; one starting with a non-digit reads 0.
        { "FG0000", UIColor(15 / 255.0, 0, 0, 1) },
        { "-10000", UIColor(0, 0, 0, 1) },
        { " F0000", UIColor(0, 0, 0, 1) },
        // Counted in user-perceived characters: x́ (two code points) is one and
        // reads 0; é starts with the digit e and reads 14.
        { "x\xCC\x81" "12345", UIColor(0, 0x23 / 255.0, 0x45 / 255.0, 1) },
        { "e\xCC\x81" "12345", UIColor(14 / 255.0, 0x23 / 255.0, 0x45 / 255.0, 1) },
        // A thumbs-up with a skin tone is one character: three in all, each doubled.
        { "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "FF", UIColor(0, 1, 1, 1) },
        { "", std::nullopt },
        { "#", std::nullopt },
        { "FFFF", std::nullopt },
        { "#FFFFF", std::nullopt },
        { "##FFFFFF", std::nullopt },
        { "FFFFFFFFF", std::nullopt },
        { "e\xCC\x81" "1234", std::nullopt },
    };
    for (auto& c : cases) {
        auto colour = UIColorWithHex(c.text);
        // An ASSERT ends the loop at the first acceptance mismatch, since the lines below
        // dereference c.expected.
        ASSERT_EQ(colour.has_value(), c.expected.has_value()) << c.text;
        if (!colour)
            continue;
        // A tolerance of 1e-15 is close to exact; every expected component is a whole number over
        // 255.
        EXPECT_NEAR(colour->red(), c.expected->red(), 1e-15) << c.text;
        EXPECT_NEAR(colour->green(), c.expected->green(), 1e-15) << c.text;
        EXPECT_NEAR(colour->blue(), c.expected->blue(), 1e-15) << c.text;
        EXPECT_NEAR(colour->alpha(), c.expected->alpha(), 1e-15) << c.text;
    }
    // The app's fixed colours.
    EXPECT_EQ(hexString(*UIColorWithHex("ABB1BB")), "#ABB1BB");
    // Lowercase digits come back in capitals, so the round trip is only exact for uppercase input.
    EXPECT_EQ(hexString(*UIColorWithHex("#0075ff")), "#0075FF");
}

TEST_F(ColorHelperTest, HexStringAndIntegerComponents)
{
    // Components are truncated, not rounded: 0.5 × 255 = 127.5 gives 7F, and 0.999 × 255 = 254.745
    // gives FE. Alpha never appears in the text.
    EXPECT_EQ(hexString(UIColor(0.5, 0, 1, 0.2)), "#7F00FF");
    EXPECT_EQ(hexString(UIColor(0.999, 0.999, 0.999, 1)), "#FEFEFE");
    EXPECT_EQ(hexString(UIColor::withWhite(1, 1)), "#FFFFFF");
    // Extended components stay within two digits.
    EXPECT_EQ(hexString(UIColor(-0.1, 1.2, 0.5, 1)), "#00FF7F");
    // A pattern colour has no RGB components; hexString still answers "#000000", while
    // rgbaComponents below answers nullopt.
    auto pattern = UIColor::withPatternImage(UIKit::UIImage::create());
    EXPECT_EQ(hexString(pattern), "#000000");

    // rgbaComponents keeps alpha and truncates like hexString (0.5 gives 127). It does not clamp:
    // −0.1 × 255 = −25.5 truncates toward zero to −25.
    EXPECT_EQ(rgbaComponents(UIColor(0.5, 0.999, 1, 0.5)), (RGBAComponents { 127, 254, 255, 127 }));
    EXPECT_EQ(rgbaComponents(UIColor(-0.1, 0, 0, 1)), (RGBAComponents { -25, 0, 0, 255 }));
    EXPECT_EQ(rgbaComponents(pattern), std::nullopt);
}

TEST_F(ColorHelperTest, LighterDarkerAdjusted)
{
    // darker takes amount / 100 off each RGB component: 0.2 − 0.3 = −0.1 and 0.5 − 0.3 = 0.2.
    // Alpha is left alone.
    auto dark = darker(UIColor(0.2, 0.5, 0.9, 0.4), 30);
    EXPECT_NEAR(dark.red(), -0.1, 1e-12); // no lower bound
    EXPECT_NEAR(dark.green(), 0.2, 1e-12);
    EXPECT_EQ(dark.alpha(), 0.4);
    // The sign of the amount is ignored, so −30 darkens exactly as 30 does.
    EXPECT_EQ(darker(UIColor(0.5, 0.5, 0.5, 1), -30), darker(UIColor(0.5, 0.5, 0.5, 1), 30));

    // lighter adds 0.3 but caps at 1, so red 0.9 becomes 1 while green 0.5 becomes 0.8.
    auto light = lighter(UIColor(0.9, 0.5, 0.2, 1), 30);
    EXPECT_EQ(light.red(), 1);
    EXPECT_NEAR(light.green(), 0.8, 1e-12);
    EXPECT_EQ(lighter(UIColor(0.1, 0.1, 0.1, 1), -30), lighter(UIColor(0.1, 0.1, 0.1, 1), 30));
    // adjusted with a negative amount darkens: 0.5 − 0.1 = 0.4.
    EXPECT_NEAR(adjusted(UIColor(0.5, 0.5, 0.5, 1), -10).blue(), 0.4, 1e-12);

    auto pattern = UIColor::withPatternImage(UIKit::UIImage::create());
    // Colours without RGB components come back unchanged from these helpers.
    EXPECT_EQ(adjusted(pattern, 10), pattern);
    EXPECT_EQ(withMaximumBrightness(pattern), pattern);
}

TEST_F(ColorHelperTest, SaturationAndBrightnessEnds)
{
    // Brightness is the largest component, 0.8. Saturation is (0.8 − 0.2) / 0.8 = 0.75. Hue is (g
    // − b) / (max − min) = 0.2 / 0.6 = 1/3 of the first sixth of the circle, which is 1/18.
    UIColor colour(0.8, 0.4, 0.2, 0.5); // hue 1/18, saturation 0.75, brightness 0.8
    // Saturation 0 with brightness 0.8 gives a grey of 0.8 in every channel.
    auto grey = withMinimumSaturation(colour);
    EXPECT_NEAR(grey.red(), 0.8, 1e-12);
    EXPECT_NEAR(grey.green(), 0.8, 1e-12);
    EXPECT_NEAR(grey.blue(), 0.8, 1e-12);
    EXPECT_EQ(grey.alpha(), 0.5);
    // Saturation 1 at the same hue and brightness takes the smallest channel to 0 and sets green
    // to 1/3 of red, the hue's place within its sixth.
    auto vivid = withMaximumSaturation(colour);
    EXPECT_NEAR(vivid.red(), 0.8, 1e-12);
    EXPECT_NEAR(vivid.green(), 0.8 * (1.0 / 3), 1e-12);
    EXPECT_NEAR(vivid.blue(), 0, 1e-12);
    // Brightness 1 scales every channel by 1 / 0.8: 0.8 becomes 1, 0.4 becomes 0.5 and 0.2 becomes
    // 0.25.
    auto bright = withMaximumBrightness(colour);
    EXPECT_NEAR(bright.red(), 1, 1e-12);
    EXPECT_NEAR(bright.green(), 0.5, 1e-12);
    EXPECT_NEAR(bright.blue(), 0.25, 1e-12);
    // Brightness 0 gives black; alpha 0.5 survives.
    EXPECT_EQ(withMinimumBrightness(colour), UIColor(0, 0, 0, 0.5));
}

TEST_F(ColorHelperTest, Lightness)
{
    // Lightness must be strictly above the threshold. Pure green gives its weight 0.587 and pure
    // red 0.299, and a grey of exactly 0.5 is not light.
    EXPECT_EQ(isLight(UIColor(1, 1, 1, 1), 0.5f), true);
    EXPECT_EQ(isLight(UIColor(0, 0, 0, 1), 0.5f), false);
    EXPECT_EQ(isLight(UIColor::withWhite(0.5, 1), 0.5f), false); // exactly the threshold
    EXPECT_EQ(isLight(UIColor(0, 1, 0, 1), 0.5f), true);          // 0.587
    EXPECT_EQ(isLight(UIColor(1, 0, 0, 1), 0.5f), false);         // 0.299
    // Components are read in device RGB: an extended red counts as 1.
    EXPECT_EQ(isLight(UIColor(5, 0, 0, 1), 0.3f), false);
    // A colour with no RGB components has no lightness at all.
    EXPECT_EQ(isLight(UIColor::withPatternImage(UIKit::UIImage::create()), 0.5f), std::nullopt);
}

TEST_F(ColorHelperTest, NamedOrHex)
{
    // Per-test home directory, so the asset file written here is seen only by this test.
    auto folder = home() / "Resources";
    std::filesystem::create_directories(folder);
    // "ABCDEF" is both an asset and a valid hex text: the asset wins.
    std::ofstream(folder / "Colors.json") << R"({"ABCDEF": "#102030", "brand": "#0075FF"})";
    // Set before any lookup so the helpers read this Colors.json.
    setenv("QUILLSCOPE_RESOURCES", folder.c_str(), 1);

    EXPECT_EQ(UIColorNamedOrHex("ABCDEF"), UIColor(0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0, 1));
    // "brand" is not hex text, so it resolves only through the asset, giving #0075FF.
    EXPECT_EQ(UIColorNamedOrHex("brand"), UIColor(0, 117 / 255.0, 1, 1));
    EXPECT_EQ(UIColorNamedOrHex("FFF"), UIColor(1, 1, 1, 1));
    // Neither an asset nor valid hex text, so nothing is returned.
    EXPECT_EQ(UIColorNamedOrHex("not a colour"), std::nullopt);
    // Same lookup, answered as a CGColor with the same components.
    EXPECT_EQ(UIColorCGColorNamedOrHex("brand"), (CGColor { 0, 117 / 255.0, 1, 1 }));
    EXPECT_EQ(UIColorCGColorNamedOrHex("nope"), std::nullopt);
}

TEST_F(ColorHelperTest, PixelImageIsOnePixelOfTheColour)
{
    // 0x75 = 117, which is the green byte expected in the pixel.
    auto image = pixelImage(*UIColorWithHex("0075FF"));
    ASSERT_TRUE(image && image->cgImage());
    EXPECT_EQ(image->size(), (CoreGraphics::CGSize { 1, 1 }));
    EXPECT_EQ(image->scale(), 1);
    EXPECT_EQ(image->cgImage()->width(), 1u);
    EXPECT_EQ(image->cgImage()->pixelAt(0, 0), (CoreGraphics::RGBA8 { 0, 117, 255, 255 }));
    auto translucent = pixelImage(UIColor(1, 0, 0, 0.5));
    // Alpha 0.5 becomes 128, so here 127.5 rounds up, whereas hexString above truncates.
    EXPECT_EQ(translucent->cgImage()->pixelAt(0, 0).a, 128);
    EXPECT_EQ(translucent->cgImage()->pixelAt(0, 0).r, 255);
}

TEST_F(ColorHelperTest, RandomColoursAreOpaqueAndSpreadOverTheUnitInterval)
{
    double sum = 0, low = 1, high = 0;
    // 3000 draws give 9000 components. Their mean should be near 0.5, with a standard error of
    // about sqrt(1/12) / sqrt(9000) ≈ 0.003, so the 0.03 tolerance is about ten of those.
    const int draws = 3000;
    for (int i = 0; i < draws; ++i) {
        auto colour = UIColorRandom();
        EXPECT_EQ(colour.alpha(), 1);
        for (double c : { colour.red(), colour.green(), colour.blue() }) {
            // Every component must lie in [0, 1]; the first out-of-range value ends the test.
            ASSERT_GE(c, 0);
            ASSERT_LE(c, 1);
            // A multiple of 2^-53.
            ASSERT_EQ(std::ldexp(c, 53), std::floor(std::ldexp(c, 53)));
            sum += c;
            low = std::min(low, c);
            high = std::max(high, c);
        }
    }
    EXPECT_NEAR(sum / (3 * draws), 0.5, 0.03);
    // With 9000 samples, the chance that none falls below 0.01 is 0.99^9000, about e^−90.
    EXPECT_LT(low, 0.01);
    EXPECT_GT(high, 0.99);
    auto components = UIColorRandomComponents();
    // Index 3 is alpha, fixed at 1 like UIColorRandom's.
    EXPECT_EQ(components[3], 1);
    // With components on a 2^−53 grid, two draws are almost never equal.
    EXPECT_NE(UIColorRandom(), UIColorRandom());
}

} // namespace
