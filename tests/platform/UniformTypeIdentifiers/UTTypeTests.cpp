/*
 * Checks UTType's fixed type table. Each listed image type conforms to image, data and item, and
 * round-trips through its preferred MIME type. Conformance runs only from the specific type to the
 * general one. MIME lookup ignores letter case and the parameters after ';'. Unknown MIME types or
 * identifiers give nullopt, and the general image type has no preferred MIME type.
 */
#include "QuillTest.h"

#include "UniformTypeIdentifiers/UTType.h"

using UniformTypeIdentifiers::UTType;

namespace {

TEST(UTTypeTest, ConformanceAndMIMETypes)
{
    for (auto type : { UTType::png(), UTType::jpeg(), UTType::gif(), UTType::ico(), UTType::svg(), UTType::webP(), UTType::bmp(),
             UTType::tiff(), UTType::heic() }) {
        EXPECT_TRUE(type.conforms(UTType::image())) << type.identifier();
        EXPECT_TRUE(type.conforms(UTType::data())) << type.identifier();
        EXPECT_TRUE(type.conforms(UTType::item())) << type.identifier();
        EXPECT_EQ(UTType::withMIMEType(*type.preferredMIMEType()), type);
    }
    EXPECT_TRUE(UTType::image().conforms(UTType::image()));
    EXPECT_FALSE(UTType::image().conforms(UTType::png()));
    EXPECT_FALSE(UTType::html().conforms(UTType::image()));
    EXPECT_EQ(UTType::withMIMEType("Image/X-Icon"), UTType::ico());
    EXPECT_EQ(UTType::withMIMEType("text/html; charset=utf-8"), UTType::html());
    EXPECT_EQ(UTType::withMIMEType("application/x-unknown"), std::nullopt);
    EXPECT_EQ(UTType::withIdentifier("public.png"), UTType::png());
    EXPECT_EQ(UTType::withIdentifier("public.nonsense"), std::nullopt);
    EXPECT_EQ(UTType::image().preferredMIMEType(), std::nullopt);
}

} // namespace
