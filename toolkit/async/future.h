// Future<T>/Promise<T>: one-shot results whose continuations run as tasks of the UI loop, in the order
// they were attached. A failure travels in the future as an Error; nothing throws across the loop, and a
// caller that only wants the value still leaves a trace of a failure on standard error.
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/loop/ui_loop.h"

namespace tk {

struct Error {
  std::string message;
};

// The value of a Future<void>.
struct Unit {};

template <class T>
class Result {
 public:
  using Value = std::conditional_t<std::is_void_v<T>, Unit, T>;

  Result(Value value) : outcome_(std::move(value)) {}
  Result(Error error) : outcome_(std::move(error)) {}

  bool ok() const { return outcome_.index() == 0; }
  const Value& value() const& {
    assert(ok() && "value() of a failed Result: check ok() first");
    return std::get<0>(outcome_);
  }
  // Of a Result about to go, so that std::move(result).value() moves the value out instead of copying it.
  Value&& value() && {
    assert(ok() && "value() of a failed Result: check ok() first");
    return std::get<0>(std::move(outcome_));
  }
  const Error& error() const {
    assert(!ok() && "error() of a successful Result: check ok() first");
    return std::get<1>(outcome_);
  }

 private:
  std::variant<Value, Error> outcome_;
};

template <class T>
class Future;
template <class T>
class Promise;

namespace detail {

// One line on standard error: "tokbell: cannot <what>: <message>".
void reportFailure(const std::string& what, const Error& error);

template <class T>
struct SharedState {
  std::optional<Result<T>> result;
  std::vector<std::function<void(const Result<T>&)>> listeners;

  void dispatch(std::function<void(const Result<T>&)> listener, const std::shared_ptr<SharedState>& self) {
    uiLoop().post([self, listener = std::move(listener)] { listener(*self->result); });
  }
};

template <class X>
struct IsFuture : std::false_type {};
template <class X>
struct IsFuture<Future<X>> : std::true_type {
  using Inner = X;
};

}  // namespace detail

template <class T>
class Future {
 public:
  using Value = typename Result<T>::Value;

  static Future ready(Value value) {
    Promise<T> promise;
    promise.resolve(std::move(value));
    return promise.future();
  }
  static Future failed(Error error) {
    Promise<T> promise;
    promise.fail(std::move(error));
    return promise.future();
  }

  bool isReady() const { return state_->result.has_value(); }

  // Runs `listener` with the outcome as a task of the loop, never inside this call.
  void listen(std::function<void(const Result<T>&)> listener) const {
    if (state_->result)
      state_->dispatch(std::move(listener), state_);
    else
      state_->listeners.push_back(std::move(listener));
  }

  // Runs `callback` with the value. A failure skips it and is reported once on standard error as
  // "tokbell: cannot <what>: <message>", `what` saying what the caller was doing ("add a merit").
  void onValue(std::string what, std::function<void(const Value&)> callback) const {
    listen([what = std::move(what), callback = std::move(callback)](const Result<T>& result) {
      if (result.ok())
        callback(result.value());
      else
        detail::reportFailure(what, result.error());
    });
  }

  // For an outcome nobody waits for: nothing happens on success, a failure is reported as by onValue().
  void reportFailure(std::string what) const {
    onValue(std::move(what), [](const Value&) {});
  }

  // Continues with `f(value)`, which gives a plain value or another Future; a failure skips `f`.
  template <class F>
  auto then(F f) const;

 private:
  friend class Promise<T>;
  explicit Future(std::shared_ptr<detail::SharedState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::SharedState<T>> state_;
};

template <class T>
class Promise {
 public:
  using Value = typename Result<T>::Value;

  Promise() : state_(std::make_shared<detail::SharedState<T>>()) {}

  Future<T> future() const { return Future<T>(state_); }

  void resolve(Value value) { complete(Result<T>(std::move(value))); }
  void fail(Error error) { complete(Result<T>(std::move(error))); }

  void complete(Result<T> result) {
    assert(!state_->result && "a Promise completes once");
    state_->result = std::move(result);
    auto listeners = std::move(state_->listeners);
    state_->listeners.clear();
    for (auto& listener : listeners) state_->dispatch(std::move(listener), state_);
  }

 private:
  std::shared_ptr<detail::SharedState<T>> state_;
};

template <class T>
template <class F>
auto Future<T>::then(F f) const {
  using Raw = std::invoke_result_t<F, const Value&>;
  if constexpr (detail::IsFuture<Raw>::value) {
    using U = typename detail::IsFuture<Raw>::Inner;
    Promise<U> next;
    listen([next, f = std::move(f)](const Result<T>& result) mutable {
      if (!result.ok()) return next.fail(result.error());
      f(result.value()).listen([next](const Result<U>& inner) mutable { next.complete(inner); });
    });
    return next.future();
  } else if constexpr (std::is_void_v<Raw>) {
    Promise<void> next;
    listen([next, f = std::move(f)](const Result<T>& result) mutable {
      if (!result.ok()) return next.fail(result.error());
      f(result.value());
      next.resolve(Unit{});
    });
    return next.future();
  } else {
    Promise<Raw> next;
    listen([next, f = std::move(f)](const Result<T>& result) mutable {
      if (!result.ok()) return next.fail(result.error());
      next.resolve(f(result.value()));
    });
    return next.future();
  }
}

}  // namespace tk
