// The launcher entry installed with the app: a valid desktop entry whose
// icon exists in the app's resources and whose command is the app as a user
// starts it (the window never reads standard input unless asked to).
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string entry(GKeyFile* file, const char* key)
{
    char* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr);
    std::string text = value ? value : "";
    g_free(value);
    return text;
}

TEST(DesktopEntryTest, NamesTheAppItsIconAndACommandForLaunchers)
{
    const char* source = std::getenv("QUILLSCOPE_SOURCE_DIR");
    ASSERT_TRUE(source);
    auto path = std::filesystem::path(source) / "desktop/data/org.quillscope.Quillscope.desktop";
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) << path;
    EXPECT_EQ(entry(file, G_KEY_FILE_DESKTOP_KEY_TYPE), "Application");
    EXPECT_EQ(entry(file, G_KEY_FILE_DESKTOP_KEY_NAME), "Quillscope");
    EXPECT_EQ(entry(file, G_KEY_FILE_DESKTOP_KEY_EXEC), "quillscope");
    EXPECT_EQ(entry(file, G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS), "org.quillscope.Quillscope");
    auto icon = entry(file, G_KEY_FILE_DESKTOP_KEY_ICON);
    g_key_file_free(file);
    EXPECT_EQ(icon, "org.quillscope.Quillscope");
    for (int size : { 48, 128, 256 }) {
        auto png = std::filesystem::path(source) / "Quillscope/Resources/icons/hicolor"
            / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / (icon + ".png");
        EXPECT_TRUE(std::filesystem::exists(png)) << png;
    }
}

} // namespace
