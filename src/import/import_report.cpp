#include "import/import_report.h"

#include <algorithm>

namespace tesmora::import {

void ImportReport::add_source(std::string_view label)
{
    if (std::ranges::find(sources, label) == sources.end()) sources.emplace_back(label);
}

} // namespace tesmora::import
