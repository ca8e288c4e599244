// The product edition fixed when the program is built. Compile-time constant; any thread.
#pragma once

namespace quillet {

enum ProductEdition { OstlerEdition = 0, KestrunEdition = 1 };

inline constexpr ProductEdition kProductEdition = KestrunEdition;

}  // namespace quillet
