// Where C calls into our C++ (the engine into the library, GLib into a native plugin), nothing thrown may
// cross: an exception there would end the program. Each such function runs its body through fenced(), once.
#pragma once

#include <cstdio>
#include <exception>
#include <type_traits>
#include <utility>

namespace tb {

// Runs `body` and gives its result. An exception it lets out becomes one line on standard error,
// "tokbell: cannot <what>: <reason>", and the result is made from `failed` instead (with nothing, a value
// initialised one: 0, or nothing at all), so the caller gets a failed answer and the program goes on.
template <class Body, class... Failed>
std::invoke_result_t<Body&> fenced(const char* what, Body&& body, Failed&&... failed) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tokbell: cannot %s: %s\n", what, error.what());
  } catch (...) {
    std::fprintf(stderr, "tokbell: cannot %s: an exception of unknown type\n", what);
  }
  using Result = std::invoke_result_t<Body&>;
  if constexpr (!std::is_void_v<Result>) return Result(std::forward<Failed>(failed)...);
}

}  // namespace tb
