/*
 * Checks how Database::open treats the file at a store path: creating a new store, taking the
 * default configuration, reopening stored records, refusing foreign or damaged files, migrating
 * older schema versions, and the remaining configuration options. Every test works under the
 * fixture's home() directory. The Note type is registered with ObjectSchema during static
 * initialization, before any test body runs. Tests compare the store API's view with raw SQLite
 * reads of the same file (rawQuery, rawExec, fileBytes), so the checks cover on-disk state such as
 * user_version, journal mode and column order.
 */
#include "QuillTest.h"
#include "TestRecords.h"

#include "ObjectStore/Database.h"

using namespace ObjectStore;
using namespace ObjectStoreTesting;
using namespace std::string_literals;

namespace {

// A namespace-scope initializer runs the registration once per test binary, before main. The bool
// only gives the call a place to run.
const bool s_registered = ObjectSchema::registerType<Note>();

class OpeningTest : public QuillTesting::QuillTest {
protected:
    std::filesystem::path storePath() const { return home() / "notes.store"; }
};

TEST_F(OpeningTest, FirstOpenCreatesAnEmptyDurableStore)
{
    // The second argument is the schema version, which shows up as the file's user_version of 3.
    auto db = openStore(storePath(), 3);
    ASSERT_TRUE(db);
    EXPECT_TRUE(std::filesystem::exists(storePath()));
    EXPECT_EQ(db->objects<Note>().count(), 0u);
    EXPECT_TRUE(db->objects<Note>().isEmpty());
    EXPECT_EQ(rawQuery(storePath(), "PRAGMA user_version"), "3");
    // The store opens the file in write-ahead-log journal mode.
    EXPECT_EQ(rawQuery(storePath(), "PRAGMA journal_mode"), "wal");
    // Columns follow the declaration order of the record's properties.
    EXPECT_EQ(rawQuery(storePath(), "SELECT group_concat(name, ',') FROM pragma_table_info('Note')"), "@id,blob,label,text,created");
}

TEST_F(OpeningTest, DefaultConfigurationUsesTheDataDirectory)
{
    // With no configuration set, the store lives at data/default.store under home().
    EXPECT_EQ(Configuration::defaultFileURL(), home() / "data" / "default.store");
    auto configuration = configurationAt(storePath(), 7);
    // After this call, a no-argument Database::open() uses storePath() at schema version 7.
    Configuration::setDefaultConfiguration(configuration);
    auto opened = Database::open();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value()->path(), storePath());
    EXPECT_EQ(rawQuery(storePath(), "PRAGMA user_version"), "7");
}

TEST_F(OpeningTest, RecordsSurviveReopening)
{
    {
        auto db = openStore(storePath());
        auto note = Note::make("first", 10);
        note->blob = Foundation::Data { 0, 1, 2, 255 };
        // The s suffix keeps the embedded NUL, which a plain literal would stop at, so the label
        // must round-trip byte for byte.
        note->label = "with\0nul"s;
        ASSERT_TRUE(db->write([&] { db->add(note); }));
        auto empty = Note::make("", 11);
        // An explicitly empty blob, which must come back as empty rather than absent; its label is
        // left unset.
        empty->blob = Foundation::Data {};
        ASSERT_TRUE(db->write([&] { db->add(empty); }));
    }
    // The first handle is gone at the end of the block, so this open reads back what was made
    // durable.
    auto db = openStore(storePath());
    auto all = db->objects<Note>();
    ASSERT_EQ(all.count(), 2u);
    // Index 0 is the first record added, because unsorted results follow insertion order.
    EXPECT_EQ(all[0]->text(), "first");
    EXPECT_EQ(all[0]->blob(), (Foundation::Data { 0, 1, 2, 255 }));
    EXPECT_EQ(all[0]->label(), "with\0nul"s);
    // Created is kept as seconds since the reference date, so 10 round-trips as 10.
    EXPECT_EQ(all[0]->created().timeIntervalSinceReferenceDate, 10);
    // An empty blob stays an empty blob; an absent one stays absent.
    EXPECT_EQ(all[1]->blob(), Foundation::Data {});
    EXPECT_EQ(all[1]->label(), std::nullopt);
    EXPECT_EQ(all[1]->text(), "");
}

// Files the store must refuse without changing a byte of them.
struct ForeignFile {
    // Used both as the printed parameter and as the generated test name.
    const char* name;
    // The error code the open must report for this file.
    ErrorCode expected;
    // Writes the foreign file at the given path before the open is tried.
    std::function<void(const std::filesystem::path&)> make;
};

// Lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const ForeignFile& file, std::ostream* os)
{
    *os << file.name;
}

class RefusedFileTest : public OpeningTest, public ::testing::WithParamInterface<ForeignFile> { };

TEST_P(RefusedFileTest, IsRefusedWithAnErrorNamingItAndLeftUntouched)
{
    // The bytes are snapshotted after the file is made and before the open, so the final
    // comparison proves that the refused open wrote nothing.
    GetParam().make(storePath());
    auto before = fileBytes(storePath());
    auto opened = Database::open(configurationAt(storePath(), 1));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().domain, ErrorDomain);
    EXPECT_EQ(opened.error().code, long(GetParam().expected));
    // The message must name the file's path so the user can tell which file was refused.
    EXPECT_NE(opened.error().localizedDescription().find(storePath().string()), std::string::npos)
        << opened.error().localizedDescription();
    EXPECT_EQ(fileBytes(storePath()), before);
}

// The name lambda turns each case's name into the test name, such as
// Files/RefusedFileTest.Text/Text.
INSTANTIATE_TEST_SUITE_P(Files, RefusedFileTest,
    ::testing::Values(
        ForeignFile { "Text", ErrorCode::NotAStore,
            [](auto& path) { std::ofstream(path) << "these are not the records you are looking for\n"; } },
        ForeignFile { "TruncatedHeader", ErrorCode::NotAStore, [](auto& path) { std::ofstream(path) << "SQLite for"; } },
        ForeignFile { "OtherSQLiteDatabase", ErrorCode::NotAStore,
            [](auto& path) { rawExec(path, "CREATE TABLE accounts(name TEXT); INSERT INTO accounts VALUES('x');"); } },
        ForeignFile { "CutInHalf", ErrorCode::Damaged,
            [](auto& path) {
                {
                    // A hundred notes with 900-byte blobs give at least 90,000 bytes of data.
                    // Halving the file then keeps its beginning and cuts away stored data, which
                    // is expected as Damaged rather than NotAStore.
                    auto db = openStore(path, 1);
                    ASSERT_TRUE(db);
                    for (int i = 0; i < 100; ++i) {
                        auto note = Note::make(std::to_string(i), i);
                        note->blob = Foundation::Data(900, std::uint8_t(i));
                        ASSERT_TRUE(db->write([&] { db->add(note); }));
                    }
                }
                std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
            } },
        ForeignFile { "NewerSchema", ErrorCode::SchemaVersionNewer,
            [](auto& path) {
                // Creates a real store at version 2. The test then opens it at version 1, a schema
                // older than the file, which must fail with SchemaVersionNewer.
                auto configuration = configurationAt(path, 2);
                configuration.fileURL = path;
                ASSERT_TRUE(Database::open(configuration));
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpeningTest, NewerSchemaErrorSaysWhichVersions)
{
    // Leaves a file at user_version 5, which is then opened with a configuration of version 1.
    ASSERT_TRUE(openStore(storePath(), 5));
    auto opened = Database::open(configurationAt(storePath(), 1));
    ASSERT_FALSE(opened);
    auto text = opened.error().localizedDescription();
    // The message must give both the file's version and the configured one.
    EXPECT_NE(text.find("schema version 5"), std::string::npos) << text;
    EXPECT_NE(text.find("version 1"), std::string::npos) << text;
}

TEST_F(OpeningTest, OlderFileRunsTheMigrationAndGainsNewProperties)
{
    // A version-1 file from before `label` and `blob` existed.
    rawExec(storePath(),
        "CREATE TABLE Note(\"@id\" INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT NOT NULL DEFAULT '', created REAL NOT NULL DEFAULT 0);"
        "INSERT INTO Note(text, created) VALUES('old', 5);"
        "PRAGMA application_id = 1364414291; PRAGMA user_version = 1;");
    // Collects the old version passed on each migration call, to count how many times the block
    // ran and what it was given.
    std::vector<std::uint64_t> migratedFrom;
    auto configuration = configurationAt(storePath(), 2);
    // Called with the Migration and the file's stored version. Here it must see 1 to 2, exactly
    // once.
    configuration.migrationBlock = [&](Migration& migration, std::uint64_t old) {
        EXPECT_EQ(migration.newSchemaVersion(), 2u);
        migratedFrom.push_back(old);
    };
    auto opened = Database::open(configuration);
    // The open adds the missing label and blob columns, so the old row reads back its text and an
    // absent label.
    ASSERT_TRUE(opened) << opened.error().localizedDescription();
    EXPECT_EQ(migratedFrom, std::vector<std::uint64_t> { 1 });
    auto notes = opened.value()->objects<Note>();
    ASSERT_EQ(notes.count(), 1u);
    EXPECT_EQ(notes[0]->text(), "old");
    EXPECT_EQ(notes[0]->label(), std::nullopt);
    // After migrating, the file's user_version is raised to the configured 2.
    EXPECT_EQ(rawQuery(storePath(), "PRAGMA user_version"), "2");

    // Opening again at the same version migrates nothing.
    opened = Database::open(configuration);
    ASSERT_TRUE(opened);
    // Stored and configured versions are now both 2, so the block is not called again.
    EXPECT_EQ(migratedFrom.size(), 1u);
}

// The file claims version 1 but its Note table lacks the blob, label and created columns. Opening
// it at the same version must be refused with MigrationRequired rather than altered.
TEST_F(OpeningTest, ChangedLayoutAtTheSameVersionNeedsAMigration)
{
    rawExec(storePath(),
        "CREATE TABLE Note(\"@id\" INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT NOT NULL DEFAULT '');"
        "PRAGMA application_id = 1364414291; PRAGMA user_version = 1;");
    auto before = fileBytes(storePath());
    auto opened = Database::open(configurationAt(storePath(), 1));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, long(ErrorCode::MigrationRequired));
    // The table still has only its two original columns, so the refused open added nothing.
    EXPECT_EQ(rawQuery(storePath(), "SELECT group_concat(name, ',') FROM pragma_table_info('Note')"), "@id,text");
}

TEST_F(OpeningTest, DeleteIfMigrationNeededStartsEmpty)
{
    {
        auto db = openStore(storePath(), 1);
        ASSERT_TRUE(db->write([&] { db->add(Note::make("old")); }));
    }
    auto configuration = configurationAt(storePath(), 2);
    // A version-1 file opened at version 2 with this flag is dropped and recreated empty instead
    // of being migrated.
    configuration.deleteIfMigrationNeeded = true;
    auto opened = Database::open(configuration);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value()->objects<Note>().count(), 0u);
}

TEST_F(OpeningTest, OtherOptions)
{
    auto encrypted = configurationAt(storePath());
    // Any encryption key is refused as Unsupported, and the open creates no file.
    encrypted.encryptionKey = std::vector<std::uint8_t>(64, 7);
    auto refused = Database::open(encrypted);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, long(ErrorCode::Unsupported));
    EXPECT_FALSE(std::filesystem::exists(storePath()));

    // Seed file copied when there is no store yet.
    auto seed = home() / "seed.store";
    {
        auto db = openStore(seed);
        ASSERT_TRUE(db->write([&] { db->add(Note::make("seeded")); }));
    }
    auto seeded = configurationAt(storePath());
    // With no store at storePath(), the open copies the seed file there first, so its record is
    // visible.
    seeded.seedFilePath = seed;
    auto opened = Database::open(seeded);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value()->objects<Note>()[0]->text(), "seeded");

    // Read-only: reads work; a write is a programmer error.
    auto readOnly = configurationAt(seed);
    // Opens the seed file itself read-only. A read works, and beginWrite stops the program with a
    // message containing "read-only".
    readOnly.readOnly = true;
    auto reader = Database::open(readOnly);
    ASSERT_TRUE(reader) << reader.error().localizedDescription();
    EXPECT_EQ(reader.value()->objects<Note>().count(), 1u);
    EXPECT_DEATH((void)reader.value()->beginWrite(), "read-only");

    // In memory, shared by identifier, nothing on disk.
    Configuration memory;
    // Two opens with the same identifier share one store, so a write through the first is counted
    // through the second, and no file is used.
    memory.inMemoryIdentifier = "scratch";
    auto first = Database::open(memory);
    auto second = Database::open(memory);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first.value()->write([&] { first.value()->add(Note::make("in memory")); }));
    EXPECT_EQ(second.value()->objects<Note>().count(), 1u);

    // Compaction rule sees the file's size.
    auto compacted = configurationAt(storePath());
    std::uint64_t seenTotal = 0;
    // The rule gets the file's total and used byte counts, and returning true asks for compaction.
    // The test checks that total is non-zero and never below used.
    compacted.shouldCompactOnLaunch = [&](std::uint64_t total, std::uint64_t used) {
        seenTotal = total;
        EXPECT_LE(used, total);
        return true;
    };
    ASSERT_TRUE(Database::open(compacted));
    EXPECT_GT(seenTotal, 0u);
}

} // namespace
