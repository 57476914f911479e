/*
 * Writes the line on standard error that Future::onValue() gives for a failed result.
 */
#include "toolkit/async/future.h"

#include <iostream>

namespace tk::detail {

void reportFailure(const std::string& what, const Error& error) {
  std::cerr << "tokbell: cannot " << what << ": " << error.message << std::endl;
}

}  // namespace tk::detail
