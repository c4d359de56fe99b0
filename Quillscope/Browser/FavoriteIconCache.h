// FavoriteIconCache: the home screen's site icons, decoded once each, off the
// main thread, no larger than a tile shows them.
//
// An icon is known by the favourite's record id (never reused by the store),
// the SHA-256 of its bytes and the pixel size it is decoded for, so new bytes
// or a larger tile give a new entry and nothing is ever taken for another
// favourite's icon. decode() reads the bytes on a background queue, at most
// at the asked size (scaled JPEG decode, PNGs reduced row by row, interlaced
// ones too) and never into more than maximumPixelCount pixels (a large icon
// for a large tile is reduced a step further), and only when the file's
// header gives no more than maximumSourcePixelCount pixels; past that, or
// when the bytes are no image, the icon is undecodable and is remembered as
// such (the bytes stay where they are stored). The answer
// comes on the main queue, to every request made for it meanwhile. The cache
// keeps the most recently used icons, up to capacity.
//
// Main thread only (the decoding itself runs elsewhere and touches nothing
// here). Answers for a cache that is gone are dropped.
#pragma once

#include "CryptoKit/SHA256.h"
#include "Foundation/Value.h"
#include "UIKit/UIImage.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Quillscope {

class FavoriteIconCache : public std::enable_shared_from_this<FavoriteIconCache> {
public:
    // 4096 x 4096: a site's icon is rarely more than 512 pixels a side; a
    // PNG this large still reads in a few tens of milliseconds row by row.
    static constexpr std::size_t maximumSourcePixelCount = 4096 * 4096;
    // What a decoded icon may hold: a JPEG's scaled decode, a PNG's reduced
    // bitmap and an interlaced PNG's running sums (16 bytes a pixel) stay
    // within a few times this many pixels' worth of memory.
    static constexpr std::size_t maximumPixelCount = 1024 * 1024;
    static constexpr std::size_t capacity = 256;

    struct Key {
        std::int64_t recordID { 0 };
        CryptoKit::SHA256Digest digest {};
        std::size_t pixelSide { 0 };
        auto operator<=>(const Key&) const = default;
    };
    static Key keyFor(std::int64_t recordID, const Foundation::Data& bytes, std::size_t pixelSide);

    // The decoded icon, nullptr when it is undecodable.
    using Delivery = std::function<void(const std::shared_ptr<UIKit::UIImage>&)>;

    static std::shared_ptr<FavoriteIconCache> create();

    // The icon when it has been decoded: the image, or nullptr for
    // undecodable bytes; nullopt when it has not (yet).
    std::optional<std::shared_ptr<UIKit::UIImage>> cachedImage(const Key&);
    // Decodes the bytes for the key unless that is under way already, and
    // answers on the main queue, never inside this call.
    void decode(const Key&, Foundation::Data bytes, Delivery);

    // How many decodes have been started, and how many have not answered yet
    // (for tests and benchmarks).
    std::size_t decodesStarted() const { return m_decodesStarted; }
    std::size_t decodesPending() const { return m_pending.size(); }

private:
    FavoriteIconCache() = default;

    struct Entry {
        std::shared_ptr<UIKit::UIImage> image;
        std::uint64_t lastUse { 0 };
    };
    void finish(const Key&, std::shared_ptr<UIKit::UIImage>);

    std::map<Key, Entry> m_entries;
    std::map<Key, std::vector<Delivery>> m_pending;
    std::uint64_t m_uses { 0 };
    std::size_t m_decodesStarted { 0 };
};

} // namespace Quillscope
