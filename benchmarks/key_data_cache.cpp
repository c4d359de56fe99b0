// The key/data cache beside the same statements in bare SQLite, in the same
// run and on the same kind of file (WAL, synchronous=FULL, an index on key):
//  - put: store new bytes under a key already there (the cache's lookup, then
//    an update committed to disk; bare: SELECT by key, UPDATE, COMMIT);
//  - get: read the bytes of a key (bare: SELECT data by key).
// Sizes: 100 and 100,000 records of 256 bytes. Keys are visited with a large
// prime stride, so every run touches the whole store, not its head.
#include "BareSQLite.h"
#include "QuillTest.h"

#include "Foundation/Console.h"
#include "Services/CoreDataAccess.h"
#include "Services/DataBaseManager.h"
#include "Services/DataBaseManagerCacheAPI.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Quillscope;
using Benchmarks::checkSQLite;
using Benchmarks::execSQLite;
using Benchmarks::prepareSQLite;

namespace {

constexpr std::size_t Stride = 7919;
constexpr std::size_t RecordSize = 256;

std::string keyFor(std::size_t index)
{
    return "/api/items/" + std::to_string(index) + "?keyHash=GET";
}

// Puts `count` records into a CacheAPI table in one transaction.
void fill(sqlite3* db, std::size_t count)
{
    execSQLite(db, "BEGIN");
    auto* insert = prepareSQLite(db, "INSERT INTO CacheAPI (Z_PK, key, data) VALUES (?, ?, ?)");
    std::string blob(RecordSize, 'x');
    for (std::size_t i = 0; i < count; ++i) {
        auto key = keyFor(i);
        sqlite3_bind_int64(insert, 1, sqlite3_int64(i + 1));
        sqlite3_bind_text(insert, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 3, blob.data(), int(blob.size()), SQLITE_STATIC);
        checkSQLite(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    execSQLite(db, "COMMIT");
}

struct Fixture {
    QuillTesting::TemporaryDirectory directory;
    std::shared_ptr<DataBaseManagerCacheAPI> cache;
    sqlite3* bare { nullptr };
    sqlite3_stmt* bareSelectKey { nullptr };
    sqlite3_stmt* bareUpdate { nullptr };
    sqlite3_stmt* bareSelectData { nullptr };
    std::size_t size { 0 };
    std::size_t next { 0 };

    explicit Fixture(std::size_t records)
        : size(records)
    {
        setenv("QUILLSCOPE_HOME", directory.path().c_str(), 1);
        Foundation::setConsoleSink([](std::string_view) { });

        // The cache's store: made by the stack, filled in bulk, then opened afresh.
        CoreDataAccess::create("PocketSparkAPI", false)->persistentContainer();
        sqlite3* filler = Benchmarks::openSQLite(directory.path() / "data" / "PocketSparkAPI.sqlite");
        fill(filler, size);
        sqlite3_close(filler);
        auto manager = DataBaseManager::create();
        manager->setDatabase(CoreDataAccess::create("PocketSparkAPI", false));
        DataBaseManager::setShared(manager);
        cache = DataBaseManagerCacheAPI::create();

        // The bare file: the same table, index and settings.
        bare = Benchmarks::openSQLite(directory.path() / "bare.sqlite");
        execSQLite(bare,
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
            "CREATE TABLE CacheAPI (Z_PK INTEGER PRIMARY KEY, key TEXT, data BLOB);"
            "CREATE INDEX CacheAPI_key_index ON CacheAPI (key);");
        fill(bare, size);
        bareSelectKey = prepareSQLite(bare, "SELECT Z_PK, key, data FROM CacheAPI WHERE key = ? ORDER BY Z_PK");
        bareUpdate = prepareSQLite(bare, "UPDATE CacheAPI SET key = ?, data = ? WHERE Z_PK = ?");
        bareSelectData = prepareSQLite(bare, "SELECT data FROM CacheAPI WHERE key = ?");
    }

    std::size_t nextIndex()
    {
        next = (next + Stride) % size;
        return next;
    }
};

Fixture& fixture(std::size_t size)
{
    return Benchmarks::fixtureForSize<Fixture>(size);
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
        execSQLite(f.bare, "BEGIN IMMEDIATE");
        sqlite3_bind_text(f.bareSelectKey, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        checkSQLite(sqlite3_step(f.bareSelectKey), f.bare);
        auto row = sqlite3_column_int64(f.bareSelectKey, 0);
        sqlite3_reset(f.bareSelectKey);
        sqlite3_bind_text(f.bareUpdate, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(f.bareUpdate, 2, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        sqlite3_bind_int64(f.bareUpdate, 3, row);
        checkSQLite(sqlite3_step(f.bareUpdate), f.bare);
        sqlite3_reset(f.bareUpdate);
        execSQLite(f.bare, "COMMIT");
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
