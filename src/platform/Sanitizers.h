// QUILLANE_ADDRESS_SANITIZER is defined in AddressSanitizer builds (GCC or Clang): memory that
// is to be checked must then come from the ordinary heap, not from pools of our own.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUILLANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLANE_ADDRESS_SANITIZER 1
#endif
#endif
