#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varnel::skingen {

// The files of the default skin "mp3enc.dll": the description "skin.ini" and
// every picture at single and double resolution, ready to be zipped.
std::map<std::string, std::vector<std::uint8_t>> defaultSkinEntries();

}  // namespace varnel::skingen
