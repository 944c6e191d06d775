/*
 * Tells the supported exports apart by their top-level keys and passes the parsed document, with
 * the report and the sink, to the reader of its format.
 */
#include "import/json_export.h"

#include "import/import_report.h"
#include "import/json_fields.h"

#include <nlohmann/json.hpp>

namespace tesmora::import {

JsonExportFormat json_export_format(const nlohmann::json& document)
{
    // The order decides when a document holds several of these keys: "items" wins over
    // "activeNotes", which wins over the Keep keys. "items" counts only as an array, the others
    // with any value, even null.
    if (json_array(document, "items") != nullptr) return JsonExportFormat::standard_notes;
    if (json_member(document, "activeNotes") != nullptr) return JsonExportFormat::simplenote;
    if (json_member(document, "textContent") != nullptr || json_member(document, "listContent") != nullptr) {
        return JsonExportFormat::google_keep;
    }
    return JsonExportFormat::none;
}

Result<void> import_json_file(const ImportFile& file, const nlohmann::json& document, ImportReport& report,
                              const NoteSink& sink)
{
    switch (json_export_format(document)) {
    case JsonExportFormat::standard_notes:
        report.add_source("Standard Notes");
        return import_standard_notes(document, report, sink);
    case JsonExportFormat::simplenote:
        report.add_source("Simplenote");
        return import_simplenote(document, report, sink);
    case JsonExportFormat::google_keep:
        report.add_source("Google Keep");
        return import_google_keep(file, document, report, sink);
    case JsonExportFormat::none:
        break;
    }
    return {};
}

} // namespace tesmora::import
