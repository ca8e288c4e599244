// Incremental SHA-256 over OpenSSL; see sha256.h.
#include "sha256.h"

#include <openssl/evp.h>

namespace emulator {

// The context is created and set up for SHA-256 at construction, so Update can be called straight
// away.
Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::Update(const char* data, size_t size) { EVP_DigestUpdate(ctx_, data, size); }

std::string Sha256::FinalHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_, digest, &length);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two lower-case hex digits, high nibble first: 0x3a gives "3a". The 32-byte
    // SHA-256 digest becomes 64 characters.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0f];
  }
  return hex;
}

// One-shot digest of a whole string.
std::string Sha256Hex(const std::string& data) {
  Sha256 sha;
  sha.Update(data.data(), data.size());
  return sha.FinalHex();
}

}  // namespace emulator
