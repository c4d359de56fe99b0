/*
 * Keeps decoded icons in one map and waiting deliveries in a second map, both keyed by Key.
 * cachedImage looks up an entry and marks it as just used. decode queues the delivery and starts a
 * background decode only for the first request of a key; the result comes back on the main queue
 * to finish. finish stores the image, evicts the least recently used entry when the cache is full
 * and answers every delivery that was waiting.
 */
#include "Browser/FavoriteIconCache.h"

#include "Foundation/DispatchQueue.h"
#include "UIKit/MainThread.h"

#include <algorithm>

namespace Quillscope {

FavoriteIconCache::Key FavoriteIconCache::keyFor(std::int64_t recordID, const Foundation::Data& bytes, std::size_t pixelSide)
{
    // The digest covers every byte, so new icon bytes under the same record id give a different
    // key.
    return Key { recordID, CryptoKit::SHA256::hash(bytes), pixelSide };
}

std::shared_ptr<FavoriteIconCache> FavoriteIconCache::create()
{
    return std::shared_ptr<FavoriteIconCache>(new FavoriteIconCache);
}

std::optional<std::shared_ptr<UIKit::UIImage>> FavoriteIconCache::cachedImage(const Key& key)
{
    UIKit::requireMainThread("FavoriteIconCache.cachedImage");
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::nullopt;
    // m_uses is a counter, not a clock: each hit or store takes the next number, so the entry with
    // the smallest lastUse is the one used least recently.
    found->second.lastUse = ++m_uses;
    return found->second.image;
}

void FavoriteIconCache::decode(const Key& key, Foundation::Data bytes, Delivery delivery)
{
    UIKit::requireMainThread("FavoriteIconCache.decode");
    auto& waiting = m_pending[key];
    waiting.push_back(std::move(delivery));
    // Later requests only wait. Two tiles asking for one icon start one decode, and both
    // deliveries run when it finishes.
    if (waiting.size() > 1)
        return;
    ++m_decodesStarted;
    ImageIO::DecodeOptions options;
    options.coverWidth = options.coverHeight = key.pixelSide;
    options.maximumPixelCount = maximumPixelCount;
    options.maximumSourcePixelCount = maximumSourcePixelCount;
    // The background block holds a weak pointer and copies of the key, the bytes and the options,
    // so it reads no member while off the main thread.
    Foundation::DispatchQueue::global().async([weakSelf = weak_from_this(), key, bytes = std::move(bytes), options] {
        auto image = UIKit::UIImage::withData(bytes, 1, options);
        Foundation::DispatchQueue::main().async([weakSelf, key, image = std::move(image)] {
            if (auto self = weakSelf.lock())
                self->finish(key, image);
        });
    });
}

void FavoriteIconCache::finish(const Key& key, std::shared_ptr<UIKit::UIImage> image)
{
    // A linear scan for the smallest lastUse; one eviction before each insert keeps the map at
    // most capacity entries.
    if (m_entries.size() >= capacity) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
            [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        m_entries.erase(oldest);
    }
    m_entries[key] = Entry { image, ++m_uses };
    // The waiting list is moved out and erased before any delivery runs. A delivery that calls
    // decode again for this key therefore starts a new wait and does not join the one that just
    // finished.
    auto waiting = std::move(m_pending[key]);
    m_pending.erase(key);
    for (auto& delivery : waiting)
        delivery(image);
}

} // namespace Quillscope
