// The counter's three steps on the preference store; none waits for the file.
#include "app/data/credit_data.h"

#include "plugins/preferences/library/preference_store.h"

namespace tokbell {

namespace {

constexpr char kCreditKey[] = "credit";

}  // namespace

tk::Future<std::int64_t> CreditData::load() {
  return PreferenceStore::obtain().then([](PreferenceStore* store) {
    PreferenceStore::Read<std::int64_t> credit = store->readInt(kCreditKey);
    if (!credit.ok()) return tk::Future<std::int64_t>::failed(credit.error());
    return tk::Future<std::int64_t>::ready(credit.value().value_or(0));
  });
}

tk::Future<void> CreditData::add() {
  // Checking and changing in one step, with no wait between, keeps overlapping taps from losing one. The
  // change is an increment, not the sum, so it adds to what another window stored meanwhile.
  return PreferenceStore::obtain().then([](PreferenceStore* store) {
    PreferenceStore::Read<std::int64_t> credit = store->readInt(kCreditKey);
    if (!credit.ok()) return tk::Future<void>::failed(credit.error());
    store->increment(kCreditKey);
    return tk::Future<void>::ready(tk::Unit{});
  });
}

tk::Future<void> CreditData::remove() {
  return PreferenceStore::obtain().then([](PreferenceStore* store) { store->erase(kCreditKey); });
}

PreferenceWatch CreditData::watch(std::function<void()> changed) {
  return PreferenceStore::watch(kCreditKey, std::move(changed));
}

}  // namespace tokbell
