// The counter's three steps on the preference store; none waits for the file.
#include "app/data/credit_data.h"

#include "plugins/preferences/library/preference_store.h"

namespace tokbell {

namespace {

constexpr char kCreditKey[] = "credit";

// Two's-complement wrap-around, which signed overflow in C++ does not promise.
std::int64_t plusOne(std::int64_t value) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) + 1u);
}

}  // namespace

tk::Future<std::int64_t> CreditData::load() {
  return PreferenceStore::obtain().then([](PreferenceStore* store) {
    PreferenceStore::Read<std::int64_t> credit = store->readInt(kCreditKey);
    if (!credit.ok()) return tk::Future<std::int64_t>::failed(credit.error());
    return tk::Future<std::int64_t>::ready(credit.value().value_or(0));
  });
}

tk::Future<void> CreditData::add() {
  // Reading and writing in one step, with no wait between, is what keeps overlapping taps from losing one.
  return PreferenceStore::obtain().then([](PreferenceStore* store) {
    PreferenceStore::Read<std::int64_t> credit = store->readInt(kCreditKey);
    if (!credit.ok()) return tk::Future<void>::failed(credit.error());
    store->writeInt(kCreditKey, plusOne(credit.value().value_or(0)));
    return tk::Future<void>::ready(tk::Unit{});
  });
}

tk::Future<void> CreditData::remove() {
  return PreferenceStore::obtain().then([](PreferenceStore* store) { store->erase(kCreditKey); });
}

}  // namespace tokbell
