#pragma once
// The work of `tesmora mode`, apart from its printing.

#include "error/result.h"
#include "main/commands.h"

#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::main {

// "client" leaves the server mode; "serveur" fails (server mode is not available here); anything
// else, or nothing, changes nothing. The text to print on success. The store is closed on return.
Result<std::string> run_mode_command(const Args& args, store::Store store);

// Always the error "le mode serveur demande Linux / server mode needs Linux"; changes nothing.
Result<std::string> server_mode_unsupported(store::Store store);

} // namespace tesmora::main
