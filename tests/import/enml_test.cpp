#include "import/enml.h"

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
        {"<ol><li>a</li><li>b</li></ol>", "- a\n- b"},
        {"<ul><li>a<ul><li>b</li></ul></li></ul>", "- a\n- b"},
        {"<en-todo checked=\"true\"/>Buy", "- [x] Buy"},
        {"<EN-TODO CHECKED=\"TRUE\"/>Buy", "- [x] Buy"},
        {"<en-todo/>Buy", "- [ ] Buy"},
        {"<en-todo checked=\"false\"/>Buy", "- [ ] Buy"},
        // Inside a list item the item's marker is left alone on its line.
        {"<ul><li><en-todo checked=\"true\"/>Buy</li></ul>", "-\n- [x] Buy"},
        {"<table><tr><td>a</td><td>b</td></tr></table>", "a\tb"},
        {"a&nbsp;b &#233; &#xE9; &copy; R&D", "a b é é &copy; R&D"},
        {"&lt;b&gt; &amp;amp; &quot;q&quot; &apos;s&apos;", "<b> &amp; \"q\" 's'"},
        {"&#X41; &#xD800; &#1114112; &#99999999999; &#x; &#;",
         "&#X41; &#xD800; &#1114112; &#99999999999; &#x; &#;"},
        {"&averyverylongname; &#65;", "&averyverylongname; A"},
        {"<span><b>bold</b> <a href=\"x\">link</a></span><hr/>", "bold link"},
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
