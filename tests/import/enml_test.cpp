#include "import/enml.h"
#include "import/html_entities.h"
#include "import/html_tags.h"

#include <gtest/gtest.h>

namespace tesmora::import {
namespace {

struct EnmlCase
{
    const char* enml;
    const char* markdown;
};

TEST(EnmlToMarkdown, BlocksListsTodosTablesAndEntities)
{
    const EnmlCase cases[] = {
        {"<div>a</div><div>b</div>", "a\nb"},
        {"<div>a<br/><br/>b</div>", "a\nb"},
        {"<h2>Plan</h2><p>x</p>", "## Plan\nx"},
        {"<H3 class=\"t\">Big</H3>", "### Big"},
        {"<ul><li>a</li><li>b</li></ul>", "- a\n- b"},
        {"<ol><li>a</li><li>b</li></ol>", "1. a\n2. b"},
        {"<ul><li>a<ul><li>b</li></ul></li></ul>", "- a\n  - b"},
        {"<en-todo checked=\"true\"/>Buy", "- [x] Buy"},
        {"<EN-TODO CHECKED=\"TRUE\"/>Buy", "- [x] Buy"},
        {"<en-todo/>Buy", "- [ ] Buy"},
        {"<en-todo checked=\"false\"/>Buy", "- [ ] Buy"},
        // Inside a list item the to-do mark takes the item's place.
        {"<ul><li><en-todo checked=\"true\"/>Buy</li></ul>", "- [x] Buy"},
        {"<table><tr><td>a</td><td>b</td></tr></table>", "a\tb"},
        {"a&nbsp;b &#233; &#xE9; &copy; R&D", "a b é é © R&D"},
        {"&lt;b&gt; &amp;amp; &quot;q&quot; &apos;s&apos;", "<b> &amp; \"q\" 's'"},
        {"&#X41; &#xD800; &#1114112; &#99999999999; &#x; &#;",
         "A &#xD800; &#1114112; &#99999999999; &#x; &#;"},
        {"&averyverylongname; &#65;", "&averyverylongname; A"},
        {"<span><b>bold</b> <a href=\"x\">link</a></span><hr/>", "bold [link](x)"},
        {"x\n\n\n\ny", "x\n\ny"},
        {"  \n\n<div>  body  </div>\n\n  ", "body"},
        {"<?xml version=\"1.0\"?><!DOCTYPE en-note SYSTEM \"enml2.dtd\"><en-note>hi</en-note>", "hi"},
        // The declarations of an internal subset carry '>' of their own.
        {"<!DOCTYPE en-note [<!ENTITY x \"y\"><!ELEMENT e ANY>]><en-note>hi</en-note>", "hi"},
        {"<!doctype en-note [ <!ENTITY x \"]\"> ] ><div>hi</div>", "hi"},
        {"<!DOCTYPE en-note SYSTEM \"x\"><div>[a]</div>", "[a]"},
        {"<h7>seven</h7>", "seven"},
        {"<hr>", ""},
        {"", ""},
        // A '<' that never closes must not break the conversion.
        {"text <", "text"},
        {"text <div", "text"},
        {"<", ""},
        {"text & more", "text & more"},
        {"&", "&"},
        {"é&#233", "é&#233"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enml_to_markdown(c.enml), c.markdown) << "ENML: " << c.enml;
}

TEST(EnmlToMarkdown, ListsKeepTheirShape)
{
    const EnmlCase cases[] = {
        // Evernote writes each item's text in a div of its own; an item with no text leaves no line.
        {"<ul><li><div>a</div></li><li><div><br/></div></li><li><div>b</div></li></ul>", "- a\n- b"},
        {"<ul><li><div>  a</div></li></ul><div>after</div>", "- a\nafter"},
        // Nested lists are indented by two spaces for each list around them beyond the outermost,
        // also when written directly inside the list rather than inside an item.
        {"<ol><li>a</li><ol><li>b</li><li>c</li></ol><li>d</li></ol>", "1. a\n  1. b\n  2. c\n2. d"},
        {"<ul><li><div>x</div><ul><li><div>y</div><ol><li>z</li></ol></li></ul></li></ul>",
         "- x\n  - y\n    1. z"},
        // An item that holds only a nested list, or nothing, has no line and no number of its own.
        {"<ol><li>a</li><li><ol><li>b</li></ol></li><li><div><br/></div></li><li>c</li></ol>",
         "1. a\n  1. b\n2. c"},
        // Markup laid out over lines.
        {"<ul>\n  <li>\n    <div>a</div>\n  </li>\n  <li>\n    <ul>\n      <li><div>b</div></li>\n    "
         "</ul>\n  "
         "</li>\n</ul>",
         "- a\n  - b"},
        {"<ul><li><b>bold</b> <i>words</i></li></ul>", "- bold words"},
        {"<li>lone</li>", "- lone"},
        {"<ul><li>a</li></ul></ul></ol><ul><li>b</li></ul>", "- a\n- b"},
        {"<ul/><li>a</li>", "- a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enml_to_markdown(c.enml), c.markdown) << "ENML: " << c.enml;
}

TEST(EnmlToMarkdown, ChecklistsAreTaskLines)
{
    const EnmlCase cases[] = {
        // Evernote 10 and later: the list says it is a checklist, each item whether it is done.
        {"<ul style=\"--en-todo:true;\"><li style=\"--en-checked:false;\"><div> Open</div></li>"
         "<li style=\"--en-checked:true;\"><div>Done</div></li></ul>",
         "- [ ] Open\n- [x] Done"},
        {"<ol style=\"--en-todo: TRUE\"><li style=\"--en-checked: true\">one</li><li>two</li></ol>",
         "- [x] one\n- [ ] two"},
        {"<ul style=\"--en-todo:true;\"><li style=\"--en-checked:false;\">a</li>"
         "<ul style=\"--en-todo:true;\"><li style=\"--en-checked:true;\">b</li></ul>"
         "<ul><li>c</li></ul></ul>",
         "- [ ] a\n  - [x] b\n  - c"},
        // An item marked as checked or not in a plain list is a task too.
        {"<ul><li style=\"--en-checked:false;\"><div>x</div></li><li>y</li></ul>", "- [ ] x\n- y"},
        {"<ul style=\"--en-todo:false\"><li>plain</li></ul>", "- plain"},
        // The older to-do marks, inside items at any depth, and an empty to-do stays a task.
        {"<ul><li><div><en-todo checked=\"false\" />a</div><ul><li><div><en-todo checked=\"true\"/>b</div>"
         "</li></ul></li></ul>",
         "- [ ] a\n  - [x] b"},
        {"<ol><li><en-todo/>first</li></ol>", "- [ ] first"},
        {"<div><en-todo checked=\"true\"/></div><div>next</div>", "- [x]\nnext"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enml_to_markdown(c.enml), c.markdown) << "ENML: " << c.enml;
}

TEST(EnmlToMarkdown, LinksKeepTheirAddress)
{
    const EnmlCase cases[] = {
        {"see <a href=\"https://example.com/a\">the page</a>.", "see [the page](https://example.com/a)."},
        // The address alone when it is the text, or when the link shows no text (a picture).
        {"<a href=\"https://example.com\">https://example.com</a>", "https://example.com"},
        {"<div>clip<a href=\"https://example.com/p\"><img src=\"x\"/></a></div>",
         "clip https://example.com/p"},
        {"<a href=\"https://example.com/p\"> </a>", "https://example.com/p"},
        // References in the address are decoded; attribute names and quotes in any form.
        {"<a href=\"https://example.com/?a=1&amp;b=2\">query</a>", "[query](https://example.com/?a=1&b=2)"},
        {"<A STYLE=\"color:red\" HREF='evernote:///view/1/s1/abc/'>Note A</A>",
         "[Note A](evernote:///view/1/s1/abc/)"},
        {"<a href=https://example.com/x title=t>x</a>", "[x](https://example.com/x)"},
        // The text keeps its white space outside the brackets, and its own formatting inside.
        {"a<a href=\"u\"> <b>bold</b> link </a>b", "a [bold link](u) b"},
        {"<ul><li><a href=\"u\">item</a></li></ul>", "- [item](u)"},
        {"<ul style=\"--en-todo:true\"><li><a href=\"u\">task</a></li></ul>", "- [ ] [task](u)"},
        // Anchors without an address are only their text; a link left open ends with the body.
        {"<a name=\"top\">Top</a>", "Top"},
        {"<a href=\"\">empty</a>", "empty"},
        {"<a href=\"u\">open", "[open](u)"},
        {"<a href=\"u\">one<a href=\"v\">two</a>", "[one](u)[two](v)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(enml_to_markdown(c.enml), c.markdown) << "ENML: " << c.enml;
}

TEST(HtmlEntities, EveryNamedEntityOfHtmlIsDecoded)
{
    const std::pair<const char*, const char*> cases[] = {
        {"caf&eacute;", "café"},
        {"it&rsquo;s &mdash; &ldquo;ok&rdquo; &hellip;", "it’s — “ok” …"},
        {"&Eacute;t&eacute; &euro;5 &times; 2 &frac12; &thetasym;", "Été €5 × 2 ½ ϑ"},
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;", "<b> & \"q\" '"},
        // Names that only HTML5 has: the longest, one of two characters, case variants.
        {"&CounterClockwiseContourIntegral; &bigstar; &check;", "\u2233 \u2605 \u2713"},
        {"&NotNestedGreaterGreater; &nbump; &AMP;&Rarr;", "\u2AA2\u0338 \u224E\u0338 &\u21A0"},
        {"&#X41;&#x42;&#67;", "ABC"},
        // Names are exact; unknown names, a name without its ';' and a name past the window stay.
        {"&EACUTE; &eacute &unknown; &thetasymx;", "&EACUTE; &eacute &unknown; &thetasymx;"},
        {"&CounterClockwiseContourIntegralX;", "&CounterClockwiseContourIntegralX;"},
        {"&nbsp;", " "},
        {"&;", "&;"},
    };
    for (const auto& [html, text] : cases)
        EXPECT_EQ(decode_html_entities(html), text) << html;
    EXPECT_EQ(enml_to_markdown("<div>caf&eacute; &rsquo;</div>"), "café ’");
}

TEST(EnmlToMarkdown, TasksStandWhereTheirGroupsPlaceholderIs)
{
    const std::vector<EnexTask> tasks = {
        {.title = " second ", .done = false, .group = "g1", .sort_weight = "J"},
        {.title = "first", .done = true, .group = "g1", .sort_weight = "B"},
        {.title = "elsewhere", .done = false, .group = "g2", .sort_weight = "A"},
    };
    const std::string enml =
        "<en-note><div>Some text</div><div style=\"--en-task-group:true; --en-id:g1;color:#868686\">"
        "<div style=\"background:url(&quot;data:image/svg+xml;base64,PHN2Zz4=&quot;)\">Contenu non pris en "
        "charge</div><div>Ce bloc tient la place des tâches.</div></div><div>After</div></en-note>";
    EXPECT_EQ(enml_to_markdown(enml, tasks), "Some text\n- [x] first\n- [ ] second\nAfter\n- [ ] elsewhere");
    // A placeholder whose tasks are not known keeps what it says; tasks of no placeholder follow in
    // the order of the file.
    EXPECT_EQ(enml_to_markdown("<div style=\"--en-task-group:true;--en-id:g9\"><div>kept</div></div>", tasks),
              "kept\n- [ ] second\n- [x] first\n- [ ] elsewhere");
    EXPECT_EQ(enml_to_markdown("<div>x</div>"), "x");
}

TEST(EnmlToMarkdown, EntityWindowEndingInsideAMultiByteCharacter)
{
    // The ';' lies beyond the ten bytes; the window ends in the middle of "é".
    EXPECT_EQ(enml_to_markdown("&ééééé;"), "&ééééé;");
    EXPECT_EQ(decode_html_entities("&nbsp;&nbsp"), " &nbsp");
}

TEST(HtmlTagName, LeadingRunOfLettersDigitsAndDashes)
{
    EXPECT_EQ(html_tag_name("br/"), "br");
    EXPECT_EQ(html_tag_name("en-todo checked=\"true\""), "en-todo");
    EXPECT_EQ(html_tag_name("!doctype html"), "");
    EXPECT_EQ(html_tag_name("?xml"), "");
    EXPECT_EQ(html_tag_name("pé x"), "pé");
    EXPECT_EQ(html_tag_name(""), "");
}

} // namespace
} // namespace tesmora::import
