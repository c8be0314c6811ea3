// Waiting for what another thread or process does: the predicate is checked
// every few milliseconds until it holds or the limit has passed. The limits
// are generous bounds for a slow machine, never the expectation.
#pragma once

#include <chrono>
#include <thread>

template <typename Predicate>
bool eventually(Predicate holds, std::chrono::milliseconds limit = std::chrono::seconds(20),
                std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= end) return holds();
    std::this_thread::sleep_for(every);
  }
  return true;
}
