// An Evernote export: the XML stream, the notes it yields and their ENML bodies.
#include "fuzz_support.h"

#include "import/enex_file.h"
#include "import/import_file.h"
#include "import/import_report.h"
#include "records/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::import;
    const ImportFile file{.mtime = std::nullopt,
                          .name = "Carnet.enex",
                          .bytes = std::string(tesmora::fuzz::text_of(data, size)),
                          .location = {}};
    ImportReport report;
    auto result =
        import_enex_file(file, report, [](tesmora::records::Note) -> tesmora::Result<void> { return {}; });
    // An error is one line of the report, whatever the file holds.
    if (!result && result.error().message().find('\n') != std::string::npos) std::abort();
    return 0;
}
