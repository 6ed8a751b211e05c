// One PNG showing every picture, each labelled with its path, for review by eye.
#pragma once
#include <string>
#include <vector>

#include "tools/assetgen/pictures.h"

namespace assetgen {

bool WriteContactSheet(const std::string& file, const std::vector<Picture>& pictures);

}  // namespace assetgen
