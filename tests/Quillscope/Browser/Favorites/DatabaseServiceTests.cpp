/*
 * Tests the favourites store behind DatabaseService::shared(). The first call to shared() creates
 * data/default.store under the test home. Favourites come back newest first, and lookups by URL
 * match exact strings. Deleting removes one stored row, and titles and icon bytes survive a second
 * connection to the same file. The fixture's save() adds through the shared service, urls() reads
 * the stored order back, and bytes() snapshots the raw file so a test can check that a file was
 * left untouched. The last two tests cover files the app cannot use: an unreadable file is moved
 * aside and the app starts empty, while a store with a newer schema version stops the app and
 * stays as it was.
 */
#include "QuillTest.h"

#include "Browser/DatabaseService.h"
#include "Foundation/Paths.h"

#include <fstream>
#include <functional>
#include <iterator>

using namespace Quillscope;

namespace {

class FavoritesStoreTest : public QuillTesting::QuillTest {
protected:
    // Adds a favourite through the shared service and returns it, so a test can later delete it,
    // compare its timestamp or change it inside a write; the add is expected to succeed even when
    // the URL is already stored.
    std::shared_ptr<FavoriteObject> save(std::string url, std::string title = "Title")
    {
        auto favorite = FavoriteObject::create();
        favorite->urlString = std::move(url);
        favorite->title = std::move(title);
        EXPECT_TRUE(DatabaseService::shared().add(favorite));
        return favorite;
    }
    // Collects URLs in the order favorites() yields them, which the tests expect to be newest
    // timestamp first.
    std::vector<std::string> urls()
    {
        std::vector<std::string> out;
        for (auto favorite : DatabaseService::shared().favorites())
            out.push_back(favorite->urlString());
        return out;
    }
    std::filesystem::path storeFile() const { return home() / "data" / "default.store"; }
    // Reads the whole file as raw bytes, so a test can compare a file's content before and after
    // the app touches it.
    static std::string bytes(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(file), {} };
    }
};

TEST_F(FavoritesStoreTest, FirstLaunchCreatesAnEmptyStore)
{
    // The store file must not exist until shared() is first called; creating it is a side effect
    // of that first call.
    EXPECT_FALSE(std::filesystem::exists(storeFile()));
    auto& store = DatabaseService::shared();
    EXPECT_TRUE(std::filesystem::exists(storeFile()));
    EXPECT_EQ(store.favorites().count(), 0u);
    // An empty string, an ordinary URL and about:blank all miss in an empty store, and favorite()
    // answers null for each instead of failing.
    for (const char* text : { "", "https://example.com/", "about:blank" }) {
        EXPECT_FALSE(store.contains(text));
        EXPECT_EQ(store.favorite(text), nullptr);
    }
    // shared() hands back the same instance on every call.
    EXPECT_EQ(&store, &DatabaseService::shared());
}

TEST_F(FavoritesStoreTest, NewestFirstAndStoredExactlyAsGiven)
{
    auto first = FavoriteObject::create();
    // A fresh object is stamped with Date::now(), so the advance() calls below give the saves
    // distinct timestamps.
    EXPECT_EQ(first->timestamp(), Foundation::Date::now());
    EXPECT_EQ(first->_imageData(), std::nullopt);
    EXPECT_EQ(first->imageName(), std::nullopt);
    EXPECT_EQ(first->title(), "");
    // URLs are kept exactly as given: a different host case, a trailing slash and a percent-escape
    // each make a separate entry, and an empty title stays empty.
    save("https://example.com/a", "");
    advance(1);
    save("https://Example.com/a");
    save("https://example.com/a/"); // same instant: the later add still comes first
    advance(1);
    save("https://example.com/%61");

    // Trace: %61 was saved at t+2, so it comes first; a/ and Example.com/a share t+1, with the
    // later add ahead; the first save, at t, comes last.
    EXPECT_EQ(urls(), (std::vector<std::string> { "https://example.com/%61", "https://example.com/a/", "https://Example.com/a",
                          "https://example.com/a" }));
    auto& store = DatabaseService::shared();
    EXPECT_EQ(store.favorite("https://example.com/a")->title(), "");
    // Lookup compares whole strings, so a different path case or a trailing space finds nothing.
    EXPECT_FALSE(store.contains("https://example.com/A"));
    EXPECT_FALSE(store.contains("https://example.com/a "));
    EXPECT_FALSE(store.contains("https://example.com/b"));
}

TEST_F(FavoritesStoreTest, DuplicatesAndDeletes)
{
    auto& store = DatabaseService::shared();
    auto older = save("https://example.com/", "Older");
    advance(1);
    auto newer = save("https://example.com/", "Newer");
    EXPECT_TRUE(store.contains("https://example.com/"));
    // Both rows with the same URL are kept; add() does not merge duplicates.
    EXPECT_EQ(store.favorites().count(), 2u);
    // The first in insertion order, not the newest.
    EXPECT_EQ(store.favorite("https://example.com/")->title(), "Older");

    // Deleting what favorite() returned invalidates the handle save() gave back, so both named the
    // same stored row, and the newer duplicate remains.
    ASSERT_TRUE(store.delete_(store.favorite("https://example.com/")));
    EXPECT_TRUE(older->isInvalidated());
    EXPECT_TRUE(store.contains("https://example.com/"));
    EXPECT_EQ(store.favorite("https://example.com/")->title(), "Newer");

    // The home screen deletes inside its own write transaction.
    auto& database = *store.database;
    // delete_ must succeed when called inside an outer write, and the outer write() must succeed
    // as well.
    ASSERT_TRUE(database.write([&] { ASSERT_TRUE(store.delete_(newer)); }));
    EXPECT_FALSE(store.contains("https://example.com/"));
    EXPECT_EQ(store.favorites().count(), 0u);
}

TEST_F(FavoritesStoreTest, IconBytesAndReopening)
{
    auto& store = DatabaseService::shared();
    auto favorite = save("https://example.com/", "Example");
    // Arbitrary bytes, a zero among them, must round-trip unchanged.
    Foundation::Data icon { 0x89, 'P', 'N', 'G', 0, 1, 2 };
    // Changing a stored favourite needs a write transaction; outside one the process dies, as a
    // later test shows.
    ASSERT_TRUE(store.database->write([&] { favorite->_imageData = icon; }));
    EXPECT_EQ(store.favorites()[0]->_imageData(), icon);

    // Another connection to the same file, as after a restart.
    auto reopened = ObjectStore::Database::open(DatabaseService::storeConfiguration());
    ASSERT_TRUE(reopened);
    // A DatabaseService can be built around a given database instead of the shared one.
    DatabaseService later(reopened.value());
    ASSERT_EQ(later.favorites().count(), 1u);
    auto stored = later.favorites()[0];
    EXPECT_EQ(stored->title(), "Example");
    EXPECT_EQ(stored->urlString(), "https://example.com/");
    EXPECT_EQ(stored->_imageData(), icon);
    EXPECT_EQ(stored->imageName(), std::nullopt);
    // The stored timestamp must compare equal to the original after the round trip.
    EXPECT_EQ(stored->timestamp(), favorite->timestamp());
}

TEST_F(FavoritesStoreTest, ChangingAFavouriteOutsideAWriteStopsTheApp)
{
    auto favorite = save("https://example.com/");
    // EXPECT_DEATH runs the assignment in a child process and expects it to abort with a message
    // about the missing write transaction.
    EXPECT_DEATH(favorite->_imageData = Foundation::Data { 1 }, "outside a write transaction");
}

// What the app cannot read is kept beside the store, byte for byte, and the
// app starts with no favourites instead of not at all.
TEST_F(FavoritesStoreTest, AFileThatIsNotAStoreOrIsDamagedIsKeptAsideAndTheAppStartsEmpty)
{
    // A name shown in the trace, and a function that puts one kind of unusable file at the given
    // path.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    };
    // Builds a real store at the given path holding 200 favourites, each with 700 icon bytes, so
    // the file holds about 140 KB of payload.
    auto writeStoreWithFavourites = [&](const std::filesystem::path& path) {
        // The favourite type is registered before the database is opened with its configuration.
        ObjectStore::ObjectSchema::registerType<FavoriteObject>();
        auto configuration = DatabaseService::storeConfiguration();
        configuration.fileURL = path;
        auto db = ObjectStore::Database::open(configuration).value();
        for (int i = 0; i < 200; ++i) {
            auto favorite = FavoriteObject::create();
            favorite->urlString = "https://example.com/" + std::to_string(i);
            favorite->_imageData = Foundation::Data(700, std::uint8_t(i));
            ASSERT_TRUE(db->write([&] { db->add(favorite); }));
        }
    };
    const Case cases[] = {
        { "text", [](auto& path) { std::ofstream(path) << "my notes, not a database"; } },
        { "half a store", [&](auto& path) {
             writeStoreWithFavourites(path);
             // Truncates the real store to half its size, leaving a file cut off partway through
             // its content.
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         } },
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case runs in a child process that exits 0 only if the store opened empty, exactly
        // one kept-aside file (ignoring -wal and -shm companions) holds the damaged bytes, and a
        // new favourite can still be saved; the log must name that kept file with a
        // digits-and-dashes suffix.
        ASSERT_EXIT({
            std::filesystem::create_directories(storeFile().parent_path());
            test.damage(storeFile());
            auto before = bytes(storeFile());
            auto& store = DatabaseService::shared();
            bool empty = store.favorites().count() == 0;
            std::vector<std::filesystem::path> kept;
            for (auto& entry : std::filesystem::directory_iterator(storeFile().parent_path())) {
                // Only the main kept file counts; database side files named after it are skipped.
                if (entry.path().filename().string().starts_with("default.store.damaged-")
                    && !entry.path().string().ends_with("-wal") && !entry.path().string().ends_with("-shm"))
                    kept.push_back(entry.path());
            }
            bool keptWhole = kept.size() == 1 && bytes(kept[0]) == before;
            std::exit(empty && keptWhole && save("https://example.org/") ? 0 : 1);
        }, testing::ExitedWithCode(0), "the favourites store could not be opened .*; kept it as .*default.store.damaged-[0-9-]+ and started with no favourites");
        // Clears the data directory so the next case starts with neither a store nor a kept file.
        std::filesystem::remove_all(storeFile().parent_path());
    }
}

TEST_F(FavoritesStoreTest, AStoreFromANewerVersionStopsTheAppAndIsLeftAlone)
{
    {
        auto configuration = DatabaseService::storeConfiguration();
        // Writes a store marked schema version 2, which the expected message calls newer than the
        // app's version 1.
        configuration.schemaVersion = 2;
        ObjectStore::ObjectSchema::registerType<FavoriteObject>();
        ASSERT_TRUE(ObjectStore::Database::open(configuration));
    }
    auto before = bytes(storeFile());
    // Opening it must abort with a message naming both versions, and the file's bytes must match
    // afterwards, so it is neither migrated nor moved aside.
    EXPECT_DEATH(DatabaseService::shared(), "written with schema version 2, newer than this app's version 1");
    EXPECT_EQ(bytes(storeFile()), before);
}

} // namespace
