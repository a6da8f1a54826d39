// Whether this build runs under AddressSanitizer, for the tests whose limits,
// timings or signals it changes.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define FOLIO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIO_ADDRESS_SANITIZER 1
#endif
#endif

namespace folio {

#if defined(FOLIO_ADDRESS_SANITIZER)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace folio
