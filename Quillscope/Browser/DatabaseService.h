// DatabaseService: the favourites store's single access point.
//
// The process has one, DatabaseService::shared(), created on first use; it
// opens the object store's default file (schema version 1) and keeps it open
// for the rest of the process. A file there that is not a store, or a store
// that is damaged, is kept beside it (default.store.damaged-<time>, with its
// -wal and -shm files), standard error says so, and the app starts with an
// empty store. A store written by a newer version, or one that cannot be
// opened at all, stops the app with a message naming the file; the file
// itself is left untouched.
//
// favorites() is the live list of every favourite, newest first: ask for it
// again, or read its count and elements, and it reflects the store at that
// moment. Addresses are compared exactly, byte for byte: case, trailing
// slashes and percent escapes all count.
//
// Thread: main only (the store checks it). No locks.
#pragma once

#include "Browser/FavoriteObject.h"
#include "Foundation/Error.h"
#include "ObjectStore/Database.h"
#include "ObjectStore/Results.h"

#include <memory>
#include <string>

namespace Quillscope {

class DatabaseService {
public:
    static DatabaseService& shared();

    // For tools and benchmarks that bring their own store; the app uses shared().
    explicit DatabaseService(std::shared_ptr<ObjectStore::Database> database);

    // The open store. Changes to stored favourites (their icon bytes) go inside
    // write transactions on it.
    std::shared_ptr<ObjectStore::Database> database;

    ObjectStore::Results<FavoriteObject> favorites() const;
    bool contains(const std::string& urlString) const;
    // The first favourite with this address in insertion order, or nullptr.
    std::shared_ptr<FavoriteObject> favorite(const std::string& urlString) const;

    // Each in its own write transaction (joining one that is already open).
    // A failed write is logged to the system log and returned.
    Foundation::VoidResult add(const std::shared_ptr<FavoriteObject>& favorite);
    Foundation::VoidResult delete_(const std::shared_ptr<FavoriteObject>& favorite);

    // The configuration the store opens with: the default file, schema version 1.
    static ObjectStore::Configuration storeConfiguration();
};

} // namespace Quillscope
