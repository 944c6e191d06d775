// The JSON exports of other applications: a Standard Notes backup (rich-text notes included), a
// Simplenote export, a Google Keep note.
#include "fuzz_support.h"

#include "import/import_file.h"
#include "import/import_report.h"
#include "import/json_document.h"
#include "import/json_export.h"
#include "import/rich_text.h"
#include "records/records.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::import;
    auto document = parse_json_document(tesmora::fuzz::text_of(data, size));
    if (!document) return 0;
    const ImportFile file{
        .mtime = std::nullopt, .name = "Takeout/Keep/note.json", .bytes = {}, .location = {}};
    ImportReport report;
    (void)import_json_file(file, *document, report,
                           [](tesmora::records::Note) -> tesmora::Result<void> { return {}; });
    (void)rich_text_to_markdown(*document);
    return 0;
}
