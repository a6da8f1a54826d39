// RV_DEFAULT: the default of an argument that was left out.
#pragma once

#include <optional>
#include <type_traits>

namespace folio {

// The value when one was passed, else the default. 0, false and the empty text
// are values like any other and are returned unchanged.
template <typename T>
T RV_DEFAULT(const std::optional<T>& value, std::type_identity_t<T> def) {
  return value ? *value : def;
}

}  // namespace folio
