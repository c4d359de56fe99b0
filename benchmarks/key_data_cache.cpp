// The key/data cache beside the same statements in bare SQLite, in the same
// run and on the same kind of file (WAL, synchronous=FULL, an index on key):
//  - put: store new bytes under a key already there (the cache's lookup, then
//    an update committed to disk; bare: SELECT by key, UPDATE, COMMIT);
//  - get: read the bytes of a key (bare: SELECT data by key).
// Sizes: 100 and 100,000 records of 256 bytes. Keys are visited with a large
// prime stride, so every run touches the whole store, not its head.
#include "Foundation/Console.h"
#include "Services/CoreDataAccess.h"
#include "Services/DataBaseManager.h"
#include "Services/DataBaseManagerCacheAPI.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

using namespace Quillscope;

namespace {

constexpr std::size_t Stride = 7919;
constexpr std::size_t RecordSize = 256;

std::string keyFor(std::size_t index)
{
    return "/api/items/" + std::to_string(index) + "?keyHash=GET";
}

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Puts `count` records into a CacheAPI table in one transaction.
void fill(sqlite3* db, std::size_t count)
{
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO CacheAPI (Z_PK, key, data) VALUES (?, ?, ?)", -1, &insert, nullptr), db);
    std::string blob(RecordSize, 'x');
    for (std::size_t i = 0; i < count; ++i) {
        auto key = keyFor(i);
        sqlite3_bind_int64(insert, 1, sqlite3_int64(i + 1));
        sqlite3_bind_text(insert, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, blob.data(), int(blob.size()), SQLITE_STATIC);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

struct Fixture {
    std::filesystem::path directory;
    std::shared_ptr<DataBaseManagerCacheAPI> cache;
    sqlite3* bare { nullptr };
    sqlite3_stmt* bareSelectKey { nullptr };
    sqlite3_stmt* bareUpdate { nullptr };
    sqlite3_stmt* bareSelectData { nullptr };
    std::size_t size { 0 };
    std::size_t next { 0 };

    std::size_t nextIndex()
    {
        next = (next + Stride) % size;
        return next;
    }
};

Fixture& fixture(std::size_t size)
{
    static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[size];
    if (slot)
        return *slot;
    slot = std::make_unique<Fixture>();
    auto& f = *slot;
    f.size = size;
    std::string pattern = (std::filesystem::temp_directory_path() / "quillscope-cache-bench-XXXXXX").string();
    f.directory = mkdtemp(pattern.data());
    setenv("QUILLSCOPE_HOME", f.directory.c_str(), 1);
    Foundation::setConsoleSink([](std::string_view) { });

    // The cache's store: made by the stack, filled in bulk, then opened afresh.
    CoreDataAccess::create("PocketSparkAPI", false)->persistentContainer();
    sqlite3* filler = nullptr;
    sqlite3_open((f.directory / "data" / "PocketSparkAPI.sqlite").c_str(), &filler);
    fill(filler, size);
    sqlite3_close(filler);
    auto manager = DataBaseManager::create();
    manager->setDatabase(CoreDataAccess::create("PocketSparkAPI", false));
    DataBaseManager::setShared(manager);
    f.cache = DataBaseManagerCacheAPI::create();

    // The bare file: the same table, index and settings.
    sqlite3_open((f.directory / "bare.sqlite").c_str(), &f.bare);
    check(sqlite3_exec(f.bare,
              "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
              "CREATE TABLE CacheAPI (Z_PK INTEGER PRIMARY KEY, key TEXT, data BLOB);"
              "CREATE INDEX CacheAPI_key_index ON CacheAPI (key);",
              nullptr, nullptr, nullptr),
        f.bare);
    fill(f.bare, size);
    check(sqlite3_prepare_v2(f.bare, "SELECT Z_PK, key, data FROM CacheAPI WHERE key = ? ORDER BY Z_PK", -1, &f.bareSelectKey, nullptr), f.bare);
    check(sqlite3_prepare_v2(f.bare, "UPDATE CacheAPI SET key = ?, data = ? WHERE Z_PK = ?", -1, &f.bareUpdate, nullptr), f.bare);
    check(sqlite3_prepare_v2(f.bare, "SELECT data FROM CacheAPI WHERE key = ?", -1, &f.bareSelectData, nullptr), f.bare);
    return f;
}

void CachePut(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    Foundation::Data bytes(RecordSize, 'y');
    for (auto _ : state) {
        bytes[0] = std::uint8_t(f.next);
        f.cache->save(bytes, keyFor(f.nextIndex()));
    }
    state.SetItemsProcessed(state.iterations());
}

void BareSQLitePut(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    std::string bytes(RecordSize, 'y');
    for (auto _ : state) {
        auto key = keyFor(f.nextIndex());
        check(sqlite3_exec(f.bare, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), f.bare);
        sqlite3_bind_text(f.bareSelectKey, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(f.bareSelectKey), f.bare);
        auto row = sqlite3_column_int64(f.bareSelectKey, 0);
        sqlite3_reset(f.bareSelectKey);
        sqlite3_bind_text(f.bareUpdate, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(f.bareUpdate, 2, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        sqlite3_bind_int64(f.bareUpdate, 3, row);
        check(sqlite3_step(f.bareUpdate), f.bare);
        sqlite3_reset(f.bareUpdate);
        check(sqlite3_exec(f.bare, "COMMIT", nullptr, nullptr, nullptr), f.bare);
    }
    state.SetItemsProcessed(state.iterations());
}

void CacheGet(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    std::size_t total = 0;
    for (auto _ : state) {
        f.cache->fetch(keyFor(f.nextIndex()), [&](const std::optional<Foundation::Data>& data) { total += data ? data->size() : 0; });
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations());
}

void BareSQLiteGet(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    std::size_t total = 0;
    for (auto _ : state) {
        auto key = keyFor(f.nextIndex());
        sqlite3_bind_text(f.bareSelectData, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(f.bareSelectData) == SQLITE_ROW) {
            auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(f.bareSelectData, 0));
            Foundation::Data copy(blob, blob + sqlite3_column_bytes(f.bareSelectData, 0));
            total += copy.size();
        }
        sqlite3_reset(f.bareSelectData);
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(CachePut)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSQLitePut)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CacheGet)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSQLiteGet)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
