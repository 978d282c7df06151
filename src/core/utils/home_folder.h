// The user's home folder, where the settings folder and the cache folder live.
#pragma once

#include <filesystem>

namespace orvela {

// $HOME when it is set and not empty, else the home folder of the user database entry, else
// the current folder.
std::filesystem::path home_folder();

}  // namespace orvela
