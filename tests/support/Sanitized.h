#pragma once
// Whether this test binary runs under AddressSanitizer or ThreadSanitizer (gcc says so by
// a macro, clang by __has_feature): such a build runs several times slower, and ASan's
// quarantine holds freed memory, so time and memory figures mean less there.

namespace zelvo::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace zelvo::test
