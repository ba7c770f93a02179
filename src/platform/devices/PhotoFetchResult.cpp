#include "PhotoFetchResult.h"

#include <algorithm>

PhotoFetchResult::PhotoFetchResult(Assets assets, std::vector<int> candidates, PhotoFetchOptions options)
    : m_assets(std::move(assets)), m_options(options), m_candidates(std::move(candidates)) {}

void PhotoFetchResult::resolve() const {
    std::call_once(m_resolved, [this] {
        if (!m_assets) {
            m_candidates.clear();
            return;
        }
        const std::vector<PhotoAsset>& all = *m_assets;
        if (m_options.mediaType) {
            const PhotoAsset::MediaType wanted = *m_options.mediaType;
            std::erase_if(m_candidates, [&](int i) { return all[size_t(i)].mediaType != wanted; });
        }
        if (m_options.sortByCreationDateAscending) {
            std::stable_sort(m_candidates.begin(), m_candidates.end(), [&](int a, int b) {
                return all[size_t(a)].creationDate < all[size_t(b)].creationDate;
            });
        }
    });
}

int PhotoFetchResult::count() const {
    resolve();
    return int(m_candidates.size());
}

const PhotoAsset& PhotoFetchResult::objectAtIndex(int index) const {
    resolve();
    return (*m_assets)[size_t(m_candidates.at(size_t(index)))];
}

std::optional<PhotoAsset> PhotoFetchResult::firstObject() const {
    return count() > 0 ? std::optional(objectAtIndex(0)) : std::nullopt;
}

std::optional<PhotoAsset> PhotoFetchResult::lastObject() const {
    return count() > 0 ? std::optional(objectAtIndex(count() - 1)) : std::nullopt;
}

bool PhotoFetchResult::containsAsset(const QString& localIdentifier) const {
    resolve();
    return std::any_of(m_candidates.begin(), m_candidates.end(), [&](int i) {
        return (*m_assets)[size_t(i)].localIdentifier == localIdentifier;
    });
}

void PhotoFetchResult::enumerate(const std::function<void(const PhotoAsset&, int)>& visit, bool reverse) const {
    const int total = count();
    for (int step = 0; step < total; ++step) {
        const int index = reverse ? total - 1 - step : step;
        visit(objectAtIndex(index), index);
    }
}
