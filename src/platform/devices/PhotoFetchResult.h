#pragma once

#include "PhotoAsset.h"

#include <QList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// What a fetch asks for beyond the album.
struct PhotoFetchOptions {
    std::optional<PhotoAsset::MediaType> mediaType; // "mediaType == N"; every type when unset
    bool sortByCreationDateAscending = false;       // else the album's own order
};

// The assets of one fetch. Lazy: the filter and the sort run on the first question, and the
// assets are never copied; they stay in the library snapshot the fetch was made on, so a
// result does not change when the library is reloaded behind it. Cheap to copy; safe to read
// from any thread.
class PhotoFetchResult {
public:
    using Assets = std::shared_ptr<const std::vector<PhotoAsset>>;

    PhotoFetchResult() = default;
    // Candidates are indexes into assets, in the album's order.
    PhotoFetchResult(Assets assets, std::vector<int> candidates, PhotoFetchOptions options);

    [[nodiscard]] int count() const;
    [[nodiscard]] const PhotoAsset& objectAtIndex(int index) const;
    [[nodiscard]] std::optional<PhotoAsset> firstObject() const;
    [[nodiscard]] std::optional<PhotoAsset> lastObject() const;
    [[nodiscard]] bool containsAsset(const QString& localIdentifier) const;
    // In order, or reversed.
    void enumerate(const std::function<void(const PhotoAsset& asset, int index)>& visit,
                   bool reverse = false) const;

private:
    struct State {
        Assets assets;
        PhotoFetchOptions options;
        std::once_flag resolved;
        std::vector<int> candidates; // the matching indexes once resolved
    };
    // Copies share the state, so a copy never filters or sorts again.
    [[nodiscard]] const State& resolved() const;

    std::shared_ptr<State> m_state;
};
