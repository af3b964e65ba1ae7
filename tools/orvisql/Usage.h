// EUsage: a mistake of the user's (a wrong command, argument, file or state)
// that orvisql reports as it is, without a driver's error code.
#pragma once

#include <stdexcept>

namespace orvisql {

class EUsage : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace orvisql
