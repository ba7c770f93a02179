#include "PhotoFetchResult.h"

#include <algorithm>

PhotoFetchResult::PhotoFetchResult(Assets assets, std::vector<int> candidates, PhotoFetchOptions options)
    : m_state(std::make_shared<State>()) {
    m_state->assets = std::move(assets);
    m_state->options = options;
    m_state->candidates = std::move(candidates);
}

const PhotoFetchResult::State& PhotoFetchResult::resolved() const {
    static State empty;
    if (!m_state) {
        return empty;
    }
    State& state = *m_state;
    std::call_once(state.resolved, [&state] {
        if (!state.assets) {
            state.candidates.clear();
            return;
        }
        const std::vector<PhotoAsset>& all = *state.assets;
        if (state.options.mediaType) {
            const PhotoAsset::MediaType wanted = *state.options.mediaType;
            std::erase_if(state.candidates, [&](int i) { return all[size_t(i)].mediaType != wanted; });
        }
        if (state.options.sortByCreationDateAscending) {
            std::stable_sort(state.candidates.begin(), state.candidates.end(), [&](int a, int b) {
                return all[size_t(a)].creationDate < all[size_t(b)].creationDate;
            });
        }
    });
    return state;
}

int PhotoFetchResult::count() const {
    return int(resolved().candidates.size());
}

const PhotoAsset& PhotoFetchResult::objectAtIndex(int index) const {
    const State& state = resolved();
    return (*state.assets)[size_t(state.candidates.at(size_t(index)))];
}

std::optional<PhotoAsset> PhotoFetchResult::firstObject() const {
    return count() > 0 ? std::optional(objectAtIndex(0)) : std::nullopt;
}

std::optional<PhotoAsset> PhotoFetchResult::lastObject() const {
    return count() > 0 ? std::optional(objectAtIndex(count() - 1)) : std::nullopt;
}

bool PhotoFetchResult::containsAsset(const QString& localIdentifier) const {
    const State& state = resolved();
    return std::any_of(state.candidates.begin(), state.candidates.end(),
                       [&](int i) { return (*state.assets)[size_t(i)].localIdentifier == localIdentifier; });
}

void PhotoFetchResult::enumerate(const std::function<void(const PhotoAsset&, int)>& visit,
                                 bool reverse) const {
    const int total = count();
    for (int step = 0; step < total; ++step) {
        const int index = reverse ? total - 1 - step : step;
        visit(objectAtIndex(index), index);
    }
}
