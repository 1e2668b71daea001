// A general game's values as a .npy file (format 1.0, '<f8'), for the benches that time
// whole runs on them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nucleolus_bench {

// v[1..2^n - 1] in bit order ([0] unused).
inline void WriteNpy(const std::filesystem::path& p, const std::vector<double>& v) {
  std::string dict = "{'descr': '<f8', 'fortran_order': False, 'shape': (" + std::to_string(v.size() - 1) + ",), }";
  while ((10 + dict.size() + 1) % 64 != 0) dict += ' ';
  dict += '\n';
  std::ofstream out(p, std::ios::binary);
  out.write("\x93NUMPY\x01\x00", 8);
  const char length[2] = {static_cast<char>(dict.size() & 0xFF), static_cast<char>(dict.size() >> 8)};
  out.write(length, 2);
  out << dict;
  out.write(reinterpret_cast<const char*>(v.data() + 1), static_cast<std::streamsize>((v.size() - 1) * sizeof(double)));
}

}  // namespace nucleolus_bench
