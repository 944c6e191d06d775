#pragma once
// Notes stored under the key an earlier version of an importer gave them.

#include "error/result.h"

#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::import {

// Gives the note stored under `earlier` the key `current`, changing nothing else, unless a note
// already has `current` (or none has `earlier`): the note the user has is then found again instead
// of a second one being made.
Result<void> take_over_source(store::Store& store, const std::string& earlier, const std::string& current);

} // namespace tesmora::import
