// The home screen's access pattern on the favourites store, beside a bare SQLite
// query of the same file in the same run:
//  - cell access: the count of the newest-first list, then element i of it,
//    reading the fields a cell shows (title, address, icon bytes, image name);
//  - contains: whether an address is among the favourites (a miss: the
//    browser asks for every page it shows, most of which are not favourites).
// Sizes: 100, 10,000 and 100,000 favourites. Indices walk the list with a
// large prime stride, so every run touches the whole list, not its head.
#include "BareSQLite.h"
#include "QuillTest.h"

#include "Browser/DatabaseService.h"
#include "Foundation/RunLoop.h"
#include "ObjectStore/Database.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using Quillscope::DatabaseService;
using Quillscope::FavoriteObject;

namespace {

constexpr std::size_t Stride = 7919;

struct Fixture {
    QuillTesting::TemporaryDirectory directory;
    std::unique_ptr<DatabaseService> service;
    sqlite3* bare { nullptr };
    std::size_t size { 0 };

    explicit Fixture(std::size_t favorites)
        : size(favorites)
    {
        ObjectStore::ObjectSchema::registerType<FavoriteObject>();
        auto configuration = DatabaseService::storeConfiguration();
        configuration.fileURL = directory.path() / "default.store";
        auto opened = ObjectStore::Database::open(configuration);
        if (!opened) {
            fprintf(stderr, "%s\n", opened.error().localizedDescription().c_str());
            std::abort();
        }
        service = std::make_unique<DatabaseService>(opened.value());
        auto& db = *service->database;
        (void)db.beginWrite();
        for (std::size_t i = 0; i < size; ++i) {
            auto favorite = FavoriteObject::create();
            favorite->title = "Site number " + std::to_string(i);
            favorite->urlString = "https://site-" + std::to_string(i) + ".example.com/start/page";
            favorite->timestamp = Foundation::Date { 1000.0 + double(i) };
            if (i % 2 == 0)
                favorite->_imageData = Foundation::Data(1200, std::uint8_t(i));
            db.add(favorite);
        }
        if (!db.commitWrite())
            std::abort();
        bare = Benchmarks::openSQLite(configuration.fileURL, SQLITE_OPEN_READONLY);
        // The same page access as the store's own connection, so that the
        // comparison shows the store's overhead rather than a different I/O path.
        Benchmarks::execSQLite(bare, "PRAGMA mmap_size = 1073741824");
    }

    ~Fixture()
    {
        sqlite3_close(bare);
        service.reset();
    }
};

Fixture& fixture(std::size_t size)
{
    return Benchmarks::fixtureForSize<Fixture>(size);
}

// The fields a cell shows, from a row of (title, urlString, imageName, _imageData).
void readRow(sqlite3_stmt* row)
{
    sqlite3_step(row);
    benchmark::DoNotOptimize(sqlite3_column_text(row, 0));
    benchmark::DoNotOptimize(sqlite3_column_text(row, 1));
    benchmark::DoNotOptimize(sqlite3_column_text(row, 2));
    benchmark::DoNotOptimize(sqlite3_column_blob(row, 3));
    sqlite3_reset(row);
}

void readCell(benchmark::State&, const std::shared_ptr<FavoriteObject>& favorite)
{
    benchmark::DoNotOptimize(favorite->title());
    benchmark::DoNotOptimize(favorite->urlString());
    benchmark::DoNotOptimize(favorite->imageName());
    benchmark::DoNotOptimize(favorite->_imageData());
}

void BM_StoreCellAccess(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    auto& service = *f.service;
    std::size_t i = 0;
    for (auto _ : state) {
        auto count = service.favorites().count();
        benchmark::DoNotOptimize(count);
        readCell(state, service.favorites()[i]);
        i = (i + Stride) % f.size;
    }
    state.SetItemsProcessed(state.iterations());
}

// The same pattern written directly in SQL: count(*), then row i of the sorted table.
void BM_BareSQLiteCellAccess(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    auto* count = Benchmarks::prepareSQLite(f.bare, "SELECT count(*) FROM FavoriteObject");
    auto* row = Benchmarks::prepareSQLite(f.bare,
        "SELECT title, urlString, imageName, _imageData FROM FavoriteObject ORDER BY timestamp DESC, \"@id\" DESC LIMIT 1 OFFSET ?");
    std::size_t i = 0;
    for (auto _ : state) {
        sqlite3_step(count);
        benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
        sqlite3_reset(count);
        sqlite3_bind_int64(row, 1, std::int64_t(i));
        readRow(row);
        i = (i + Stride) % f.size;
    }
    sqlite3_finalize(count);
    sqlite3_finalize(row);
    state.SetItemsProcessed(state.iterations());
}

// The floor: one row fetched by its key, the order already known.
void BM_BareSQLiteRowByKey(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    auto* row = Benchmarks::prepareSQLite(f.bare, "SELECT title, urlString, imageName, _imageData FROM FavoriteObject WHERE \"@id\" = ?");
    std::size_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(row, 1, std::int64_t(f.size - i));
        readRow(row);
        i = (i + Stride) % f.size;
    }
    sqlite3_finalize(row);
    state.SetItemsProcessed(state.iterations());
}

void BM_StoreContains(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    std::string missing = "https://not-a-favourite.example.com/";
    for (auto _ : state)
        benchmark::DoNotOptimize(f.service->contains(missing));
}

void BM_BareSQLiteContains(benchmark::State& state)
{
    auto& f = fixture(std::size_t(state.range(0)));
    auto* exists = Benchmarks::prepareSQLite(f.bare, "SELECT EXISTS (SELECT 1 FROM FavoriteObject WHERE urlString = ?)");
    std::string missing = "https://not-a-favourite.example.com/";
    for (auto _ : state) {
        sqlite3_bind_text(exists, 1, missing.data(), int(missing.size()), SQLITE_STATIC);
        sqlite3_step(exists);
        benchmark::DoNotOptimize(sqlite3_column_int(exists, 0));
        sqlite3_reset(exists);
    }
    sqlite3_finalize(exists);
}

BENCHMARK(BM_StoreCellAccess)->Arg(100)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_BareSQLiteCellAccess)->Arg(100)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_BareSQLiteRowByKey)->Arg(100)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_StoreContains)->Arg(100)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_BareSQLiteContains)->Arg(100)->Arg(10'000)->Arg(100'000);

} // namespace

int main(int argc, char** argv)
{
    Foundation::RunLoop::setUpMain(Foundation::ClockKind::Real);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
