#pragma once
// PNG files of RGBA8 pictures (rows from the top): screenshots and picture tests.
#include <cstdint>
#include <string>
#include <vector>

namespace ek {

bool save_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int w, int h, std::string& error);
bool load_png(const std::string& path, std::vector<std::uint8_t>& rgba, int& w, int& h, std::string& error);

}  // namespace ek
