// The files the app keeps, damaged three ways (garbage, an empty file, the
// file cut in half): the app starts every time, keeps what it cannot read
// beside it (renamed, never deleted, byte for byte) and says so on standard
// error. A store written by a newer version stays refused with its message.
//
// Each case runs in a child process, so that the app's once-per-process
// objects (preferences, the remote-configuration client, the favourites
// store) read the damaged file as they do at launch.
#include "AppProcess.h"
#include "QuillTest.h"

#include "AppBackend/App.h"
#include "AppBackend/LocalBackendProvider.h"
#include "AppBackend/RemoteConfig.h"
#include "Browser/DatabaseService.h"
#include "Foundation/FileData.h"
#include "Foundation/JSONSerialization.h"
#include "Foundation/Paths.h"
#include "Foundation/PropertyListSerialization.h"
#include "Foundation/UserDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using Foundation::Value;
using QuillTesting::AppProcess;

namespace {

std::string bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), {} };
}

// Files beside `file` whose names start with its name and ".damaged-".
std::vector<fs::path> keptAside(const fs::path& file)
{
    std::vector<fs::path> kept;
    std::error_code error;
    for (auto& entry : fs::directory_iterator(file.parent_path(), error)) {
        auto name = entry.path().filename().string();
        if (name.starts_with(file.filename().string() + ".damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            kept.push_back(entry.path());
    }
    return kept;
}

// One kind of file the app keeps: where it lives, how a good one is written,
// and how the app opens it at launch.
struct KeptFile {
    const char* name;
    std::function<fs::path()> path;
    std::function<void(const fs::path&)> writeGood;
    std::function<void()> open;
};

const KeptFile preferences {
    "preferences",
    [] { return Foundation::Paths::configDirectory() / "preferences.plist"; },
    [](const fs::path& path) {
        Value::Dictionary values { { "isOnboardingDone", true }, { "lastReviewAppVersion", "41" } };
        for (int i = 0; i < 50; ++i)
            values["key" + std::to_string(i)] = "value " + std::to_string(i);
        ASSERT_TRUE(Foundation::PropertyListSerialization::write(Value(values), path));
    },
    [] { (void)Foundation::UserDefaults::standard().boolForKey("isOnboardingDone"); },
};

const KeptFile remoteConfiguration {
    "remote configuration",
    [] { return AppBackend::RemoteConfig::storeFile(); },
    [](const fs::path& path) {
        Value::Dictionary stored { { "activated", Value::Dictionary { { "onboarding_enabled", false }, { "mainTabIndex", 1 } } },
            { "lastFetchTime", 700000000.0 } };
        ASSERT_TRUE(Foundation::writeFileAtomically(path, Foundation::JSONSerialization::string(Value(stored)).value()));
    },
    [] {
        AppBackend::App::configure(AppBackend::AppOptions { "quillscope", std::nullopt });
        (void)AppBackend::RemoteConfig::remoteConfig()->configValue("mainTabIndex");
    },
};

const KeptFile favourites {
    "favourites",
    [] { return ObjectStore::Configuration::defaultFileURL(); },
    [](const fs::path& path) {
        ObjectStore::ObjectSchema::registerType<Quillscope::FavoriteObject>();
        auto configuration = Quillscope::DatabaseService::storeConfiguration();
        configuration.fileURL = path;
        auto db = ObjectStore::Database::open(configuration).value();
        for (int i = 0; i < 200; ++i) {
            auto favorite = Quillscope::FavoriteObject::create();
            favorite->urlString = "https://example.com/" + std::to_string(i);
            favorite->_imageData = Foundation::Data(700, std::uint8_t(i));
            ASSERT_TRUE(db->write([&] { db->add(favorite); }));
        }
    },
    [] { (void)Quillscope::DatabaseService::shared().favorites().count(); },
};

struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
};

const Damage damages[] = {
    { "garbage", [](const fs::path& path) { std::ofstream(path, std::ios::binary | std::ios::trunc) << "\x01\xff garbage \x00\x13 not this file"; } },
    { "an empty file", [](const fs::path& path) { std::ofstream(path, std::ios::trunc); } },
    { "half the file", [](const fs::path& path) { fs::resize_file(path, fs::file_size(path) / 2); } },
};

class DamagedFilesTest : public QuillTesting::QuillTest { };

TEST_F(DamagedFilesTest, TheAppStartsKeepsTheDamagedFileAsideAndSaysSo)
{
    for (auto* file : { &preferences, &remoteConfiguration, &favourites }) {
        for (auto& damage : damages) {
            SCOPED_TRACE(std::string(file->name) + ", " + damage.name);
            // SQLite takes an empty file for a new, empty store: nothing to keep.
            bool emptyStore = file == &favourites && std::string(damage.name) == "an empty file";
            ASSERT_EXIT({
                auto path = file->path();
                fs::create_directories(path.parent_path());
                file->writeGood(path);
                damage.apply(path);
                auto before = bytes(path);
                file->open();
                auto kept = keptAside(path);
                bool keptWhole = emptyStore ? kept.empty() : kept.size() == 1 && bytes(kept[0]) == before;
                if (!keptWhole)
                    std::fprintf(stderr, "FAILED: %zu files kept aside\n", kept.size());
                std::exit(keptWhole ? 0 : 1);
            }, testing::ExitedWithCode(0), emptyStore ? "" : "kept it as [^ ]*\\.damaged-[0-9]{8}-[0-9]{6}");
            fs::remove_all(home() / "config");
            fs::remove_all(home() / "data");
        }
    }
}

TEST_F(DamagedFilesTest, AStoreFromANewerVersionStaysRefusedAndUntouched)
{
    auto path = favourites.path();
    fs::create_directories(path.parent_path());
    {
        ObjectStore::ObjectSchema::registerType<Quillscope::FavoriteObject>();
        auto configuration = Quillscope::DatabaseService::storeConfiguration();
        configuration.schemaVersion = 2;
        ASSERT_TRUE(ObjectStore::Database::open(configuration));
    }
    auto before = bytes(path);
    EXPECT_DEATH(favourites.open(), "written with schema version 2, newer than this app's version 1");
    EXPECT_EQ(bytes(path), before);
    EXPECT_TRUE(keptAside(path).empty());
}

// The whole app, launched over every damaged file at once, then again.
class DamagedFilesLaunchTest : public QuillTesting::RealTimeQuillTest { };

TEST_F(DamagedFilesLaunchTest, TheAppStartsOverDamagedFilesAndTheNextLaunchIsClean)
{
    auto data = Foundation::Paths::dataDirectory();
    auto config = Foundation::Paths::configDirectory();
    fs::create_directories(data / "AppBackend");
    fs::create_directories(config);
    const std::vector<fs::path> damaged { AppBackend::RemoteConfig::storeFile(), AppBackend::LocalBackendProvider::userFile(),
        config / "preferences.plist", ObjectStore::Configuration::defaultFileURL() };
    for (auto& path : damaged)
        std::ofstream(path, std::ios::binary) << "\x01\xff garbage";
    // The user's own remote-configuration file is refused, and left where it is.
    auto ownRemoteConfig = AppBackend::LocalBackendProvider::remoteConfigFile();
    std::ofstream(ownRemoteConfig) << "{\"onboarding_enabled\": fal";

    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        auto app = AppProcess::launch(QUILLSCOPE_BINARY, { "--virtual-clock" });
        ASSERT_TRUE(app);
        auto ran = app->request(R"({"cmd":"run","seconds":3})");
        ASSERT_TRUE(ran) << app->standardError();
        EXPECT_EQ(ran->at("ok"), Value(true));
        auto quit = app->request(R"({"cmd":"quit"})");
        ASSERT_TRUE(quit) << app->standardError();
        EXPECT_EQ(app->waitForExit(20), 0) << app->standardError();
        auto said = app->standardError();
        for (auto& path : { AppBackend::RemoteConfig::storeFile(), AppBackend::LocalBackendProvider::userFile() }) {
            bool mentioned = said.find(path.string() + " is damaged; kept it as " + path.string() + ".damaged-") != std::string::npos;
            EXPECT_EQ(mentioned, launch == 1) << path << "\n" << said;
            EXPECT_EQ(keptAside(path).size(), 1u) << path;
        }
        EXPECT_EQ(bytes(ownRemoteConfig), "{\"onboarding_enabled\": fal");
    }
}

} // namespace
