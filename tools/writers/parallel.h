// Runs independent pieces of a writer's work side by side: fn(i) for every i
// below n, on as many threads as the machine has cores (the results land
// where fn puts them, so the output does not depend on the order).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace writers {

template <typename Fn>
void parallelFor(size_t n, Fn fn) {
    const size_t threads = std::min<size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back([&]() {
            for (size_t i = next++; i < n; i = next++)
                fn(i);
        });
    for (std::thread &t : pool)
        t.join();
}

}  // namespace writers
