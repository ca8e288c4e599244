// Incremental SHA-256 over OpenSSL, giving lower-case hexadecimal digests for the journal.
// One object per digest; not shared between threads.
#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace emulator {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const char* data, size_t size);
  // The digest of everything given so far; the object cannot be updated afterwards.
  std::string FinalHex();

 private:
  evp_md_ctx_st* ctx_;
};

std::string Sha256Hex(const std::string& data);

}  // namespace emulator
