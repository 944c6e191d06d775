// The ENML body of one Evernote note, turned into note text.
#include "fuzz_support.h"

#include "import/enml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::import;
    const std::string_view enml = tesmora::fuzz::text_of(data, size);
    (void)enml_to_markdown(enml);
    (void)decode_html_entities(enml);
    (void)html_tag_name(enml);
    return 0;
}
