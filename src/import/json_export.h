#pragma once
// The JSON exports of other note applications: a decrypted Standard Notes backup, a Simplenote
// export, and the one-note files of a Google Keep Takeout. Recognised by their top-level keys.

#include "error/result.h"
#include "import/import_note.h"

#include <nlohmann/json_fwd.hpp>

namespace tesmora::import {

struct ImportFile;
struct ImportReport;

enum class JsonExportFormat { none, standard_notes, simplenote, google_keep };

// Which export the document is; none for any other JSON value.
JsonExportFormat json_export_format(const nlohmann::json& document);

// Reads the notes of a recognised document into the sink; an unrecognised one yields nothing and
// no error. The format's label is added to the report before any note is read.
Result<void> import_json_file(const ImportFile& file, const nlohmann::json& document, ImportReport& report,
                              const NoteSink& sink);

Result<void> import_standard_notes(const nlohmann::json& document, ImportReport& report,
                                   const NoteSink& sink);
Result<void> import_simplenote(const nlohmann::json& document, ImportReport& report, const NoteSink& sink);
Result<void> import_google_keep(const ImportFile& file, const nlohmann::json& document, ImportReport& report,
                                const NoteSink& sink);

} // namespace tesmora::import
