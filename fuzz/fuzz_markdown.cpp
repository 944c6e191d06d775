// A Markdown or text file with front matter. The first line is the file's name inside the
// imported folder, the rest its content.
#include "fuzz_support.h"

#include "import/import_file.h"
#include "import/markdown_file.h"
#include "records/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::import;
    const std::string_view input = tesmora::fuzz::text_of(data, size);
    const std::size_t end = input.find('\n');
    ImportFile file;
    file.mtime = 1'700'000'000'000;
    file.name = std::string(input.substr(0, end));
    file.bytes = end == std::string_view::npos ? std::string() : std::string(input.substr(end + 1));
    (void)markdown_note(file);
    return 0;
}
