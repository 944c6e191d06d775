// The ENML body of one Evernote note, turned into note text, with the reading of its tags.
#include "fuzz_support.h"

#include "import/enml.h"
#include "import/html_entities.h"
#include "import/html_tags.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::import;
    const std::string_view enml = tesmora::fuzz::text_of(data, size);
    const std::vector<EnexTask> tasks = {{.title = "t", .done = true, .group = "g", .sort_weight = "B"},
                                         {.title = "u", .done = false, .group = "h", .sort_weight = "A"}};
    (void)enml_to_markdown(enml);
    (void)enml_to_markdown(enml, tasks);
    (void)decode_html_entities(enml);
    (void)html_tag_name(enml);
    (void)html_attribute(enml, "href");
    (void)style_flag(enml, "--en-todo");
    return 0;
}
