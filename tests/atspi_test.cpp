// The Linux backend without a bus: the translation over recorded AT-SPI
// trees of real Chromium and Firefox windows, the process table, the
// language of an environment and the executable trust.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <iostream>
#include <sstream>
#include <fstream>
#include <nlohmann/json.hpp>

#include "chat/chatgpt/chatgpt_extractor.h"
#include "chat/claude/claude_extractor.h"
#include "chat/grok/grok_extractor.h"
#include "platform/atspi/app_connections.h"
#include "platform/atspi/executable_trust.h"
#include "platform/atspi/kept_text.h"
#include "platform/atspi/made_lists.h"
#include "platform/atspi/object_mirror.h"
#include "platform/atspi/part_memo.h"
#include "platform/atspi/processes.h"
#include "platform/atspi/reply_reader.h"
#include "platform/atspi/role_membership.h"
#include "platform/atspi/shown_runs.h"
#include "platform/atspi/switch_record.h"
#include "platform/atspi/translation.h"
#include "support/chats.h"
#include "support/trees.h"
#include "support/temp_dir.h"

using namespace zel::trees;
using namespace zel::chat;

namespace zel::platform::atspi {
namespace {

using nlohmann::json;

AtspiNode nodeOf(const json& j, bool inWeb) {
  AtspiNode n;
  n.role = j.value("role", "");
  n.name = j.value("name", "");
  n.description = j.value("description", "");
  const json attributes = j.value("attributes", json::object());
  for (auto& [k, v] : attributes.items()) n.attributes[k] = v.get<std::string>();
  if (j.contains("text")) n.text = j["text"].get<std::string>();
  if (j.contains("address")) n.address = j["address"].get<std::string>();
  const json states = j.value("states", json::array());
  for (const auto& s : states) {
    if (s == "active") n.active = true;
    if (s == "multi-line") n.multiLine = true;
    if (s == "checked" || s == "pressed") n.checked = true;
    if (s == "indeterminate") n.indeterminate = true;
  }
  n.inWeb = inWeb;
  return n;
}

// A recorded object with everything below it read, as the backend reads it:
// the recorder takes every object's text, the backend only what the
// translation needs.
std::shared_ptr<const AtspiObject> objectOf(const json& j, bool inWeb, const Toolkit& toolkit) {
  auto o = std::make_shared<AtspiObject>();
  o->node = nodeOf(j, inWeb);
  if (!readsText(toolkit, o->node.role)) o->node.text.reset();
  const bool web = inWeb || translate(o->node).isDocument;
  auto& children = o->children.emplace();
  for (const json& child : j.value("children", json::array())) children.push_back(objectOf(child, web, toolkit));
  o->listed = children.size();
  return o;
}

AXNode libraryTree(const AtspiObject& o, const Toolkit& toolkit) {
  const Translation t = translate(o.node);
  AXNode out;
  out.role = t.role;
  out.subrole = t.subrole;
  out.title = t.title;
  out.desc = t.desc;
  out.value = t.value;
  out.domClasses = t.domClasses;
  out.domID = t.domID;
  out.url = t.url;
  const auto pieces = libraryChildren(toolkit, o.node, *o.children);
  EXPECT_TRUE(pieces) << "everything below was read";
  for (const Piece& p : pieces.value_or(std::vector<Piece>{})) {
    if (p.object) {
      out.children.push_back(libraryTree(*p.object, toolkit));
      continue;
    }
    AXNode run;
    run.role = p.made.empty() ? "AXStaticText" : std::string(p.made);
    if (p.made.empty()) run.value = p.text;
    out.children.push_back(std::move(run));
  }
  return out;
}

// A recorded window as the backend hands it to the library: the same
// translation, text runs, inline elements and hidden decks as a live read.
AXNode libraryTree(const json& j, const Toolkit& toolkit) { return libraryTree(*objectOf(j, false, toolkit), toolkit); }

json recorded(const std::string& name) {
  std::ifstream in(std::string(ZEL_FIXTURES) + "/atspi/" + name);
  return json::parse(in);
}

// ---- recorded windows and the macOS tree of the same page ----

const AXNode* webArea(const AXNode& window) {
  return window.first([](const AXNode& n) { return n.role == "AXWebArea"; });
}

enum class Browser { chromium, firefox };

// What macOS shows of a page and a browser on Linux does not tell.
// Chromium: a control's caption beside its author's name, and the title a
// group takes from its contents (a focusable generic element, an ARIA list
// item): it tells either only as text asked object by object, which a read
// does not do for every button and group.
// Firefox: the title of a focusable generic element, where a name came from
// (a region titled by its heading is described by it), list markers (their
// text opens the item's) and many inline elements (their text runs on in
// the parent's): runs are compared joined.
void leaveOutWhatOnlyMacOSShows(AXNode& n, Browser browser) {
  const bool firefox = browser == Browser::firefox;
  if ((n.role == "AXButton" || n.role == "AXLink") && n.desc && !firefox) n.title.reset();
  if (firefox && n.subrole == "AXLandmarkRegion" && n.title && !n.desc) std::swap(n.title, n.desc);
  for (AXNode& c : n.children) {
    if (c.role == "AXGroup" && c.title && !c.subrole && !c.desc && !(firefox && n.role == "AXList")) {
      std::string contents;
      for (const AXNode& run : c.children) contents += run.value.value_or("");
      if (contents == *c.title) c.title.reset();
    }
    if (firefox && c.role == "AXListMarker") {
      c.role = "AXStaticText";
      c.children.clear();
    }
    leaveOutWhatOnlyMacOSShows(c, browser);
  }
  if (!firefox) return;
  std::vector<AXNode> joined;
  for (AXNode& c : n.children) {
    if (c.role == "AXStaticText" && !joined.empty() && joined.back().role == "AXStaticText")
      joined.back().value = joined.back().value.value_or("") + c.value.value_or("");
    else
      joined.push_back(std::move(c));
  }
  n.children = std::move(joined);
}

// Where two trees first differ, or nothing.
std::string difference(const AXNode& got, const AXNode& expected, const std::string& at = "") {
  const std::string here = at + "/" + expected.role.value_or("?");
  auto show = [](const std::optional<std::string>& v) { return v ? "'" + *v + "'" : std::string("none"); };
  const std::vector<std::tuple<const char*, const std::optional<std::string>*, const std::optional<std::string>*>>
      attributes = {{"role", &got.role, &expected.role},    {"subrole", &got.subrole, &expected.subrole},
                    {"title", &got.title, &expected.title}, {"desc", &got.desc, &expected.desc},
                    {"value", &got.value, &expected.value}, {"domID", &got.domID, &expected.domID},
                    {"url", &got.url, &expected.url}};
  for (const auto& [name, g, e] : attributes)
    if (*g != *e) return here + " " + name + ": " + show(*g) + ", macOS " + show(*e);
  if (got.domClasses != expected.domClasses) return here + " classes differ";
  for (size_t i = 0; i < std::min(got.children.size(), expected.children.size()); ++i)
    if (auto d = difference(got.children[i], expected.children[i], here + "[" + std::to_string(i) + "]"); !d.empty())
      return d;
  if (got.children.size() != expected.children.size())
    return here + " " + std::to_string(got.children.size()) + " children, macOS " +
           std::to_string(expected.children.size());
  return {};
}

// Attributes compared: role, subrole, title, description and value.
size_t attributesOf(const AXNode& tree) {
  size_t count = 0;
  for (const AXNode* n : tree.preorder())
    for (const auto* a : {&n->role, &n->subrole, &n->title, &n->desc, &n->value}) count += a->has_value();
  return count;
}

TEST(MacOSTree, ChromiumPagesTranslateToTheTreeMacOSShowsForThem) {
  for (const char* page : {"markup", "claude", "chatgpt", "grok"}) {
    const AXNode mac = test::fixtureWindow(std::string("atspi/") + page + "_mac.json");
    const AXNode window = libraryTree(recorded(std::string("chromium_") + page + ".json"), toolkitNamed("Chromium"));
    const AXNode* ours = webArea(window);
    ASSERT_TRUE(ours) << page;
    AXNode comparable = mac;
    leaveOutWhatOnlyMacOSShows(comparable, Browser::chromium);
    EXPECT_EQ(difference(*ours, comparable), "") << page;
    std::cout << page << ": " << attributesOf(comparable) << " of the macOS tree's " << attributesOf(mac)
              << " attributes shown on Linux\n";
  }
}

// Firefox against the same macOS tree, on the constructs of the page from
// its anchors on (what real sites' chat answers and profile pages use).
// The constructs before them differ in Gecko's own ways that no extractor
// reads: a <label> around a check box is an object of its own, a name from a
// label is told as the author's, a closed <details> keeps its slot.
TEST(MacOSTree, FirefoxReadsAPagesConstructsAsMacOSShowsThemWhereGeckoTellsEnough) {
  const AXNode window = libraryTree(recorded("firefox_markup.json"), toolkitNamed("Gecko"));
  ASSERT_TRUE(webArea(window));
  AXNode ours = *webArea(window);
  AXNode mac = test::fixtureWindow("atspi/markup_mac.json");
  leaveOutWhatOnlyMacOSShows(mac, Browser::firefox);
  leaveOutWhatOnlyMacOSShows(ours, Browser::firefox);  // its runs joined as the macOS tree's
  // The page's main landmark, from the first anchor on.
  auto fromAnchors = [](const AXNode& page) {
    const AXNode* main = page.first([](const AXNode& n) { return n.subrole == "AXLandmarkMain"; });
    EXPECT_TRUE(main);
    if (!main) return AXNode{};
    auto first = std::find_if(main->children.begin(), main->children.end(), [](const AXNode& c) {
      return !c.children.empty() && c.children[0].value.value_or("").starts_with("Anchor with content");
    });
    EXPECT_NE(first, main->children.end());
    AXNode out = main->withoutChildren();
    out.children.assign(first, main->children.end());
    return out;
  };
  EXPECT_EQ(difference(fromAnchors(ours), fromAnchors(mac)), "");
}

// The conversation a person reads on each chat page (conversations.json), in
// both browsers, is the one the extractors read from the macOS tree of the
// page. Firefox has no Grok row; its page is read by the extractor alone.
TEST(MacOSTree, EachChatPageGivesTheSameConversationInEitherBrowserAsOnMacOS) {
  const json reads = recorded("conversations.json");
  using Extract = std::function<std::optional<Conversation>(const AXNode&)>;
  const std::vector<std::pair<const char*, Extract>> sites = {
      {"claude", [](const AXNode& w) { return ClaudeExtractor(Source::claudeWeb, test::fixedClock()).extract(w); }},
      {"chatgpt", [](const AXNode& w) { return ChatGPTExtractor(Source::chatGPTWeb, test::fixedClock()).extract(w); }},
      {"grok", [](const AXNode& w) { return GrokExtractor(test::fixedClock()).extract(w); }},
  };
  const auto turns = [](const std::optional<Conversation>& c) {
    json out = json::array();
    if (c)
      for (const Turn& t : c->turns) out.push_back({t.role == Turn::Role::user ? "user" : "assistant", t.text});
    return out;
  };
  for (const auto& [page, extract] : sites) {
    const auto mac = extract(test::fixtureWindow(std::string("atspi/") + page + "_mac.json"));
    ASSERT_TRUE(mac) << page;
    EXPECT_EQ(turns(mac), reads.at(page)) << page;
    for (const auto& [browser, toolkit] : {std::pair{"chromium", "Chromium"}, std::pair{"firefox", "Gecko"}}) {
      const auto c = extract(libraryTree(recorded(std::string(browser) + "_" + page + ".json"), toolkitNamed(toolkit)));
      ASSERT_TRUE(c) << browser << " " << page;
      EXPECT_EQ(turns(c), reads.at(page)) << browser << " " << page;
      EXPECT_EQ(c->locator, mac->locator) << browser << " " << page;
      EXPECT_EQ(c->title, mac->title) << browser << " " << page;
    }
  }
}

class Recorded : public ::testing::TestWithParam<const char*> {};

TEST_P(Recorded, BrowserControlsNeverCarryPageClassesOrIdentifiers) {
  const AXNode window = libraryTree(recorded(std::string(GetParam()) + "_claude.json"),
                                    toolkitNamed(std::string(GetParam()) == "firefox" ? "Gecko" : "Chromium"));
  ASSERT_EQ(window.role, "AXWindow");
  const AXNode* page = webArea(window);
  ASSERT_TRUE(page);
  std::set<const AXNode*> inPage;
  for (const AXNode* n : page->preorder()) inPage.insert(n);
  size_t controls = 0;
  for (const AXNode* n : window.preorder()) {
    if (inPage.contains(n)) continue;
    ++controls;
    EXPECT_TRUE(n->domClasses.empty()) << n->domClasses.front();
    EXPECT_FALSE(n->domID) << *n->domID;
  }
  EXPECT_GT(controls, 20u);  // the browser's own controls were there to leak
  EXPECT_TRUE(page->first([](const AXNode& n) { return n.hasClass("font-claude-message"); }));
}

INSTANTIATE_TEST_SUITE_P(Atspi, Recorded, ::testing::Values("chromium", "firefox"));

// ---- single objects ----

struct Case {
  const char* what;
  json node;
  bool inWeb;
  json expected;  // role, subrole, title, desc, value, classes, domID, identifier, url
};

json summary(const Translation& t) {
  json j{{"role", t.role}};
  if (t.subrole) j["subrole"] = *t.subrole;
  if (t.title) j["title"] = *t.title;
  if (t.desc) j["desc"] = *t.desc;
  if (t.value) j["value"] = *t.value;
  if (!t.domClasses.empty()) j["classes"] = t.domClasses;
  if (t.domID) j["domID"] = *t.domID;
  if (t.identifier) j["identifier"] = *t.identifier;
  if (t.url) j["url"] = *t.url;
  return j;
}

TEST(Translation, ObjectsTranslateAsTheBrowserTranslatesThemForMacOS) {
  const std::vector<Case> cases = {
      {"a Chromium text node", {{"role", "static"}, {"name", "Hello"}, {"text", "Hello"}}, true,
       {{"role", "AXStaticText"}, {"value", "Hello"}}},
      {"a list marker keeps the blank after it", {{"role", "static"}, {"attributes", {{"tag", "::marker"}}}, {"text", "1. "}},
       true, {{"role", "AXListMarker"}, {"value", "1. "}}},
      {"a time element", {{"role", "static"}, {"attributes", {{"tag", "time"}}}}, true,
       {{"role", "AXGroup"}, {"subrole", "AXTimeGroup"}}},
      {"a main landmark with classes",
       {{"role", "landmark"}, {"attributes", {{"xml-roles", "main"}, {"class", "a  b"}, {"id", "m"}}}}, true,
       {{"role", "AXGroup"}, {"subrole", "AXLandmarkMain"}, {"classes", {"a", "b"}}, {"domID", "m"}}},
      {"an application landmark", {{"role", "embedded"}, {"attributes", {{"xml-roles", "application"}}}}, true,
       {{"role", "AXGroup"}, {"subrole", "AXLandmarkApplication"}}},
      {"a region named by its author",
       {{"role", "landmark"}, {"name", "Notes"}, {"attributes", {{"xml-roles", "region"}, {"name-from", "attribute"}}}},
       true, {{"role", "AXGroup"}, {"subrole", "AXLandmarkRegion"}, {"desc", "Notes"}}},
      {"an article named by its author",
       {{"role", "article"}, {"name", "Message 1 of 4"}, {"attributes", {{"explicit-name", "true"}}}}, true,
       {{"role", "AXGroup"}, {"subrole", "AXDocumentArticle"}, {"desc", "Message 1 of 4"}}},
      {"a heading: its name from its contents and its level",
       {{"role", "heading"}, {"name", "You said:"}, {"attributes", {{"level", "2"}, {"name-from", "contents"}}}}, true,
       {{"role", "AXHeading"}, {"title", "You said:"}, {"value", "2"}}},
      {"a link named from its contents", {{"role", "link"}, {"name", "Docs"}}, true,
       {{"role", "AXLink"}, {"title", "Docs"}}},
      {"a link named by its author", {{"role", "link"}, {"name", "Home"}, {"attributes", {{"name-from", "attribute"}}}},
       true, {{"role", "AXLink"}, {"desc", "Home"}}},
      {"a button's caption", {{"role", "push button"}, {"name", "Send"}}, true, {{"role", "AXButton"}, {"title", "Send"}}},
      {"a button's caption beside its author's name",
       {{"role", "push button"}, {"name", "Copy"}, {"text", "\u29c9"}, {"attributes", {{"name-from", "attribute"}}}}, true,
       {{"role", "AXButton"}, {"title", "\u29c9"}, {"desc", "Copy"}}},
      {"a pressed toggle button", {{"role", "toggle button"}, {"name", "Bold"}, {"states", {"pressed"}}}, true,
       {{"role", "AXCheckBox"}, {"subrole", "AXToggle"}, {"title", "Bold"}, {"value", "1"}}},
      {"a check box named by its <label>",
       {{"role", "check box"}, {"name", "Agree"}, {"attributes", {{"explicit-name", "true"}, {"name-from", "related-element"}}}},
       true, {{"role", "AXCheckBox"}, {"title", "Agree"}, {"value", "0"}}},
      {"a mixed check box named by aria-label",
       {{"role", "check box"}, {"name", "All"}, {"attributes", {{"name-from", "attribute"}}}, {"states", {"indeterminate"}}},
       true, {{"role", "AXCheckBox"}, {"desc", "All"}, {"value", "2"}}},
      {"a checked radio button", {{"role", "radio button"}, {"name", "A"}, {"states", {"checked"}}}, true,
       {{"role", "AXRadioButton"}, {"title", "A"}, {"value", "1"}}},
      {"an image's alternative text", {{"role", "image"}, {"name", "pic"}, {"attributes", {{"name-from", "attribute"}}}},
       true, {{"role", "AXImage"}, {"desc", "pic"}}},
      {"Gecko's image in a link", {{"role", "static"}, {"name", "pic"}, {"attributes", {{"tag", "img"}, {"explicit-name", "true"}}}},
       true, {{"role", "AXImage"}, {"desc", "pic"}}},
      {"Chromium's hint on an unnamed image is no description",
       {{"role", "image"}, {"name", "To get missing image descriptions, open the context menu."}}, true,
       {{"role", "AXImage"}}},
      {"... nor part of a name from contents",
       {{"role", "link"}, {"name", "To get missing image descriptions, open the context menu. Profile"}}, true,
       {{"role", "AXLink"}, {"title", "Profile"}}},
      {"a list", {{"role", "list"}, {"attributes", {{"tag", "ul"}}}}, true, {{"role", "AXList"}, {"subrole", "AXContentList"}}},
      {"Gecko's description list", {{"role", "list"}, {"attributes", {{"tag", "dl"}}}}, true,
       {{"role", "AXList"}, {"subrole", "AXDescriptionList"}}},
      {"a list item's name is not shown", {{"role", "list item"}, {"name", "1. Models drift"}}, true, {{"role", "AXGroup"}}},
      {"... unless an ARIA role made it",
       {{"role", "list item"}, {"name", "Item"}, {"attributes", {{"xml-roles", "listitem"}}}}, true,
       {{"role", "AXGroup"}, {"title", "Item"}}},
      {"a table named by its caption",
       {{"role", "table"}, {"name", "Cap"}, {"attributes", {{"explicit-name", "true"}, {"name-from", "caption"}}}}, true,
       {{"role", "AXTable"}, {"title", "Cap"}}},
      {"a header cell", {{"role", "column header"}, {"name", "Head"}}, true, {{"role", "AXCell"}, {"title", "Head"}}},
      {"a summary is a disclosure triangle", {{"role", "toggle button"}, {"name", "More"}, {"attributes", {{"tag", "summary"}}}},
       true, {{"role", "AXDisclosureTriangle"}, {"title", "More"}}},
      {"a status", {{"role", "status bar"}}, true, {{"role", "AXGroup"}, {"subrole", "AXApplicationStatus"}}},
      {"a browser's own label with a tag is a group",
       {{"role", "label"}, {"name", "Private browsing"}, {"attributes", {{"tag", "label"}}}}, false, {{"role", "AXGroup"}}},
      {"a menu button", {{"role", "push button"}, {"name", "More"}, {"attributes", {{"haspopup", "menu"}}}}, true,
       {{"role", "AXPopUpButton"}, {"title", "More"}}},
      {"a multi-line text box", {{"role", "entry"}, {"text", "draft"}, {"states", {"multi-line"}}}, true,
       {{"role", "AXTextArea"}, {"value", "draft"}}},
      {"a link and its target", {{"role", "link"}, {"address", "https://x.com/a"}}, true,
       {{"role", "AXLink"}, {"url", "https://x.com/a"}}},
      {"a document and its address", {{"role", "document web"}, {"name", "T"}, {"address", "https://a.b/"}}, false,
       {{"role", "AXWebArea"}, {"title", "T"}, {"url", "https://a.b/"}}},
      {"a browser window", {{"role", "frame"}, {"name", "T - Chromium"}, {"attributes", {{"class", "BrowserRootView"}}}},
       false, {{"role", "AXWindow"}, {"subrole", "AXStandardWindow"}, {"title", "T - Chromium"}}},
      {"a browser control keeps its id as an identifier, never a DOM id",
       {{"role", "push button"}, {"name", "End private session"}, {"attributes",
        {{"id", "reset-pbm-toolbar-button"}, {"class", "toolbarbutton-1"}, {"explicit-name", "true"}}}},
       false, {{"role", "AXButton"}, {"desc", "End private session"}, {"identifier", "reset-pbm-toolbar-button"}}},
      {"a Firefox menu of the menu bar", {{"role", "menu"}, {"name", "File"}}, false,
       {{"role", "AXMenuBarItem"}, {"title", "File"}}},
      {"an unknown role is a group", {{"role", "no such role"}}, true, {{"role", "AXGroup"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(summary(translate(nodeOf(c.node, c.inWeb))), c.expected) << c.what;
}

// An element's children in the library's tree: "[name]" for an object, 'text'
// for a run of text; "unread" when a merged child's children are missing.
std::string piecesOf(const Toolkit& toolkit, const json& node) {
  const auto o = objectOf(node, true, toolkit);
  const auto pieces = libraryChildren(toolkit, o->node, *o->children);
  if (!pieces) return "unread";
  std::string out;
  for (const Piece& p : *pieces) out += p.object ? "[" + p.object->node.name + "]" : "'" + p.text + "'";
  return out;
}

// Plain containers for the parts, so that a single child or attribute is never
// taken for the JSON value itself.
json obj(const char* role, const char* name, const std::map<std::string, std::string>& attributes = {},
         const std::vector<json>& children = {}) {
  json out = json::object();
  out["role"] = role;
  out["name"] = name;
  out["attributes"] = json::object();
  for (const auto& [k, v] : attributes) out["attributes"][k] = v;
  out["children"] = json::array();
  for (const json& c : children) out["children"].push_back(c);
  return out;
}
json withText(json node, const char* text) {
  node["text"] = text;
  return node;
}

TEST(Translation, AnElementsChildrenAreWhatTheReaderSeesInOrder) {
  const Toolkit& gecko = toolkitNamed("Gecko");
  const Toolkit& chromium = toolkitNamed("Chromium");
  const std::map<std::string, std::string> inlineBlock{{"display", "inline-block"}};
  const std::map<std::string, std::string> inlineLevel{{"display", "inline"}};
  struct Trial {
    const char* what;
    const Toolkit& toolkit;
    json node;
    const char* expected;
  };
  const std::vector<Trial> trials = {
      {"Gecko's text runs become children between the embedded objects", gecko,
       withText(obj("paragraph", "p", {}, {obj("link", "a"), obj("link", "b")}), "Say \xEF\xBF\xBC and \xEF\xBF\xBC."),
       "'Say '[a]' and '[b]'.'"},
      {"Chromium's runs are children already", chromium,
       withText(obj("paragraph", "p", {}, {obj("link", "a"), obj("link", "b")}), "Say \xEF\xBF\xBC and \xEF\xBF\xBC."),
       "[a][b]"},
      {"marks and children that do not match: the children alone, no text guessed", gecko,
       withText(obj("paragraph", "p", {}, {obj("link", "a")}), "Say \xEF\xBF\xBC and \xEF\xBF\xBC."), "[a]"},
      {"a heading's text", gecko, withText(obj("heading", "h"), "You said:"), "'You said:'"},
      {"a text box's text is its value", gecko, withText(obj("entry", "e"), "draft"), ""},
      {"a button's caption is its title", gecko, withText(obj("push button", "b"), "E"), ""},
      {"Chromium's inline element gives its text runs to the block", chromium,
       obj("paragraph", "p", {},
           {obj("static", "One word is "), obj("static", "", {{"tag", "em"}}, {obj("static", "emphasized")}),
            obj("static", ".")}),
       "[One word is ][emphasized][.]"},
      {"Gecko's inline element gives its text to the block", gecko,
       withText(obj("paragraph", "p", {},
                    {withText(obj("static", "", {{"tag", "code"}, {"display", "inline"}}), "three")}),
                "in \xEF\xBF\xBC points"),
       "'in ''three'' points'"},
      {"inline elements inside inline elements, a link kept whole", chromium,
       obj("paragraph", "p", {},
           {obj("static", "", {{"tag", "strong"}},
                {obj("static", "", {{"tag", "code"}}, {obj("static", "x")}), obj("link", "go")})}),
       "[x][go]"},
      {"a blank between two inline pieces is kept, beside a block or a control it is not", gecko,
       withText(obj("section", "s", {},
                    {obj("link", "a", inlineLevel), obj("link", "b", inlineLevel), obj("push button", "c", inlineBlock),
                     obj("paragraph", "d")}),
                " \xEF\xBF\xBC \xEF\xBF\xBC \xEF\xBF\xBC\n\xEF\xBF\xBC\n"),
       "[a]' '[b][c][d]"},
      {"Chromium's blank text nodes follow the same rule", chromium,
       obj("section", "s", {},
           {obj("static", "b"), obj("static", " "), obj("static", "i"), obj("static", " "),
            obj("push button", "c", inlineBlock), obj("static", "\n")}),
       "[b][ ][i][c]"},
      {"a list marker's text is a static text below it, whatever the toolkit", chromium,
       withText(obj("static", "1. ", {{"tag", "::marker"}}), "1. "), "'1. '"},
      {"hidden objects are left out", chromium,
       obj("section", "s", {}, {obj("static", "seen"), obj("static", "not", {{"hidden", "true"}})}), "[seen]"},
  };
  for (const auto& t : trials) EXPECT_EQ(piecesOf(t.toolkit, t.node), t.expected) << t.what;

  // Inline elements nested beyond any page's depth: lifted so far, then one
  // stays an element of its own.
  json deep = obj("static", "x");
  for (int i = 0; i < 100; ++i) deep = obj("static", "", {{"tag", "em"}}, {deep});
  EXPECT_EQ(piecesOf(chromium, obj("paragraph", "p", {}, {deep})), "[]");

  // An inline element whose children were not read yet: the list waits for them.
  auto paragraph = std::make_shared<AtspiObject>();
  paragraph->node = nodeOf(obj("paragraph", "p"), true);
  auto em = std::make_shared<AtspiObject>();
  em->node = nodeOf(obj("static", "", {{"tag", "em"}}), true);
  EXPECT_FALSE(libraryChildren(chromium, paragraph->node, {em}));
  em->children.emplace();
  EXPECT_TRUE(libraryChildren(chromium, paragraph->node, {em}));
}

TEST(Translation, OnlyTheShownDeckContainerIsKept) {
  const Toolkit& gecko = toolkitNamed("Gecko");
  const AtspiNode panels = nodeOf({{"role", "panel"}, {"attributes", {{"tag", "tabpanels"}}}}, false);
  auto container = [](const char* classes) {
    return nodeOf({{"role", "scroll pane"}, {"attributes", {{"class", classes}}}}, false);
  };
  EXPECT_FALSE(hiddenInDeck(gecko, panels, container("browserSidebarContainer deck-selected")));
  EXPECT_TRUE(hiddenInDeck(gecko, panels, container("browserSidebarContainer")));
  EXPECT_FALSE(hiddenInDeck(gecko, panels, container("other")));
  EXPECT_FALSE(hiddenInDeck(toolkitNamed("Chromium"), panels, container("browserSidebarContainer")));
  EXPECT_TRUE(isHidden(nodeOf({{"role", "push button"}, {"attributes", {{"hidden", "true"}}}}, false)));
  EXPECT_FALSE(isHidden(nodeOf({{"role", "push button"}}, false)));
}

TEST(Translation, LongTextIsCutAtACharacterBoundary) {
  EXPECT_EQ(boundedText("abc", 5), "abc");
  EXPECT_EQ(boundedText("a\xC3\xA9z", 2), "a");  // é is two bytes
  EXPECT_EQ(boundedText("a\xC3\xA9z", 3), "a\xC3\xA9");
}

// ---- processes ----

// What reads keep of page objects is trusted for a while, then forgotten
// whole, so that a read from scratch catches what changed in place unasked.
// A list is made as before only of the very objects it held, with the same
// node and toolkit: an equal but other object (an answer asked again), a
// changed list or another toolkit's rules make it anew.
TEST(MadeLists, AListIsMadeAsBeforeOnlyOfTheSameObjects) {
  const Toolkit& chromium = toolkitNamed("Chromium");
  const AtspiNode list = nodeOf(obj("list", "turns"), true);
  const auto turn = [](const char* name) {
    auto o = std::make_shared<AtspiObject>();
    o->node = nodeOf(obj("list item", name), true);
    return std::shared_ptr<const AtspiObject>(o);
  };
  const MadeLists::Children children{turn("a"), turn("b")};
  const std::vector<Piece> pieces{{children[0].get(), {}, {}}, {children[1].get(), {}, {}}};
  MadeLists made;
  made.keep("list", chromium, list, children, pieces);

  const auto found = made.find("list", chromium, list, children);
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)[1].object, children[1].get());

  AtspiNode renamed = list;
  renamed.name = "other";
  struct Miss {
    const char* what;
    std::string key;
    const Toolkit& toolkit;
    AtspiNode node;
    MadeLists::Children children;
  };
  const std::vector<Miss> misses = {
      {"another list", "other", chromium, list, children},
      {"an equal answer asked again", "list", chromium, list, {children[0], turn("b")}},
      {"a turn added", "list", chromium, list, {children[0], children[1], turn("c")}},
      {"the list changed", "list", chromium, renamed, children},
      {"another toolkit", "list", toolkitNamed("Gecko"), list, children},
  };
  for (const auto& m : misses) EXPECT_FALSE(made.find(m.key, m.toolkit, m.node, m.children)) << m.what;
}

TEST(ObjectMirror, KeptObjectsAreTrustedForTheirLifetimeAndNoLonger) {
  ObjectMirror mirror;
  const auto start = ObjectMirror::Time{} + std::chrono::hours(1);
  auto heading = std::make_shared<MirroredObject>();
  heading->role = "heading";
  heading->attributes = {{"tag", "h2"}};
  const auto key = ObjectMirror::key(":1.2", "/org/a11y/atspi/accessible/7");
  mirror.keep(key, heading, start);

  const auto found = mirror.find(key, start + std::chrono::seconds(10));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->role, "heading");
  EXPECT_EQ(found->attributes.at("tag"), "h2");
  // The same path in another application is another object.
  EXPECT_FALSE(mirror.find(ObjectMirror::key(":1.3", "/org/a11y/atspi/accessible/7"), start));
  // After the lifetime everything is forgotten, and what is kept anew lasts a lifetime from then.
  const auto later = start + std::chrono::seconds(static_cast<int>(limits.mirrorLifetime) + 1);
  EXPECT_FALSE(mirror.find(key, later));
  mirror.keep(key, heading, later);
  EXPECT_TRUE(mirror.find(key, later + std::chrono::seconds(static_cast<int>(limits.mirrorLifetime) - 1)));
  // A clock that goes back trusts nothing it kept.
  EXPECT_FALSE(mirror.find(key, start));
}

TEST(ObjectMirror, KeepingMoreThanTheLimitForgetsWhatWasKept) {
  ObjectMirror mirror;
  const auto now = ObjectMirror::Time{} + std::chrono::hours(1);
  auto object = std::make_shared<MirroredObject>();
  object->role = "static";
  for (size_t i = 0; i < limits.mirrorObjects; ++i) mirror.keep("a " + std::to_string(i), object, now);
  EXPECT_TRUE(mirror.find("a 0", now));
  mirror.keep("a one too many", object, now);
  EXPECT_FALSE(mirror.find("a 0", now));
  EXPECT_TRUE(mirror.find("a one too many", now));
}

// An object's text stands without asking only where nothing text-free could
// miss its change: no text at all, or its children's marks alone while no
// structure event named it and it tells the same child count.
TEST(KeptText, OnlyATextOfNoneOrOfItsChildrensMarksAloneStands) {
  const std::string m(KeptText::mark);
  const auto t0 = KeptText::Time{} + std::chrono::hours(1);
  const std::chrono::seconds settle(5);
  struct Case {
    const char* what;
    std::optional<std::string> text;
    int32_t childCount;
    bool named;                          // a structure event since, or some missed
    std::optional<int32_t> countNow;     // as the object tells it now
    bool stands;
  };
  const Case cases[] = {
      {"no text interface", std::nullopt, 2, true, std::nullopt, true},
      {"marks alone, nothing heard, same count", m + m + m, 3, false, 3, true},
      {"marks alone, an event named it", m + m + m, 3, true, 3, false},
      {"marks alone, another count", m + m + m, 3, false, 4, false},
      {"marks alone, count not told yet", m + m + m, 3, false, std::nullopt, false},
      {"text beside the marks", m + " (edited)", 1, false, 1, false},
      {"fewer marks than children", m, 2, false, 2, false},
      {"a paragraph", "Answer 3, part 1", 0, false, 0, false},
      {"empty, no children", "", 0, false, 0, false},
      {"a mark cut short", m + m.substr(0, 2) + "x", 2, false, 2, false},
  };
  for (const Case& c : cases) {
    // Answered twice, the settling time apart.
    const KeptText first = KeptText::of(c.text, c.childCount, 7, t0, {}, settle);
    const KeptText kept = KeptText::of(c.text, c.childCount, 9, t0 + settle, first, settle);
    EXPECT_EQ(kept.stands(c.named, c.countNow), c.stands) << c.what;
    // What stands is what asking would have answered.
    if (c.stands) {
      EXPECT_EQ(kept.text(), c.text) << c.what;
    }
  }
}

// Firefox answers a paragraph's text as its children's marks alone until it
// has the page's texts: marks stand only once answered the same again, the
// settling time after they were first answered.
TEST(KeptText, MarksStandOnlyOnceAnsweredTheSameAgainLater) {
  const std::string m(KeptText::mark);
  const auto t0 = KeptText::Time{} + std::chrono::hours(1);
  const std::chrono::seconds settle(5);
  const KeptText cold = KeptText::of(m, 1, 1, t0, {}, settle);
  EXPECT_FALSE(cold.stands(false, 1)) << "answered once";
  const KeptText soon = KeptText::of(m, 1, 2, t0 + std::chrono::seconds(4), cold, settle);
  EXPECT_FALSE(soon.stands(false, 1)) << "answered again within the settling time";
  EXPECT_TRUE(KeptText::of(m, 1, 3, t0 + settle, soon, settle).stands(false, 1)) << "and again after it";
  // The text came meanwhile: nothing stands, and marks answered later
  // settle from then.
  const KeptText warm = KeptText::of("Summarise " + m + " points", 1, 3, t0 + settle, soon, settle);
  EXPECT_EQ(warm.kind, KeptText::Kind::ask);
  const KeptText emptied = KeptText::of(m, 1, 4, t0 + settle + std::chrono::seconds(1), warm, settle);
  EXPECT_FALSE(KeptText::of(m, 1, 5, t0 + settle + std::chrono::seconds(2), emptied, settle).stands(false, 1));
  // Another count, or a clock gone back, starts again.
  EXPECT_FALSE(KeptText::of(m + m, 2, 5, t0 + 2 * settle, cold, settle).stands(false, 2));
  EXPECT_FALSE(KeptText::of(m, 1, 5, t0 - std::chrono::seconds(1), soon, settle).stands(false, 1));
}

// A page part's last whole answer stands until the part comes due: at most
// the recheck time after it was asked, not all parts at once, and a part
// asked because it came due is not due again before a whole cycle.
TEST(PartMemo, APartComesDueWithinTheRecheckTimeAndThePartsOfOneReadAreSpread) {
  PartMemo<std::string> memo(60);
  const auto asked = PartMemo<std::string>::Time{} + std::chrono::hours(1);
  std::vector<double> dues;
  for (int i = 0; i < 200; ++i) {
    const auto key = ObjectMirror::key(":1.2", "/org/a11y/atspi/accessible/" + std::to_string(i));
    memo.keep(key, std::make_shared<std::string>("part"), 3, 20, asked);
    const double due = std::chrono::duration<double>(memo.dueAfter(key, asked) - asked).count();
    EXPECT_GE(due, 30);
    EXPECT_LT(due, 60);
    dues.push_back(due);
    const auto justBefore = memo.dueAfter(key, asked) - std::chrono::milliseconds(1);
    const auto found = memo.find(key, justBefore);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found->answer, "part");
    EXPECT_EQ(found->childCount, 3);
    // A clock that goes back trusts nothing kept.
    EXPECT_FALSE(memo.find(key, asked - std::chrono::seconds(1)));
  }
  EXPECT_LT(*std::min_element(dues.begin(), dues.end()), 35);
  EXPECT_GT(*std::max_element(dues.begin(), dues.end()), 55);
  const auto key = ObjectMirror::key(":1.2", "/org/a11y/atspi/accessible/1");
  memo.keep(key, std::make_shared<std::string>("again"), 3, 20, asked);
  const auto dueAt = memo.dueAfter(key, asked);
  EXPECT_FALSE(memo.find(key, dueAt));
  // Gone once due: asked whole again by the next read, it is due a whole
  // cycle after it came due, not after the spread again.
  const auto next = dueAt + std::chrono::milliseconds(2500);
  memo.keep(key, std::make_shared<std::string>("rotated"), 3, 20, next);
  EXPECT_TRUE(memo.find(key, dueAt + std::chrono::seconds(60) - std::chrono::milliseconds(1)));
  EXPECT_FALSE(memo.find(key, dueAt + std::chrono::seconds(60)));
  // Asked again for another reason (on screen, changed), the spread holds.
  memo.keep(key, std::make_shared<std::string>("shown"), 3, 20, next);
  EXPECT_FALSE(memo.find(key, next + std::chrono::seconds(60)));
  memo.keep(key, std::make_shared<std::string>("shown"), 3, 20, next);
  EXPECT_FALSE(memo.find(key, memo.dueAfter(key, next)));
}


// What a walk made of a part is found again by the number the part is kept
// under: a part asked again that answers as before keeps its number, whether
// it was still kept (on screen) or had come due; another answer, or another
// part with the same answer, gets a number of its own.
TEST(PartMemo, AnAnswerTheSameAsThePartsLastKeepsItsNumber) {
  PartMemo<std::string> memo(60);
  const PartMemo<std::string>::Same same = [](const std::string& a, const std::string& b) { return a == b; };
  const auto asked = PartMemo<std::string>::Time{} + std::chrono::hours(1);
  const auto keep = [&](const std::string& key, const std::string& answer, PartMemo<std::string>::Time at) {
    return memo.keep(key, std::make_shared<std::string>(answer), 1, 5, at, {}, false, same);
  };
  const uint64_t first = keep("a 1", "turn", asked);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(keep("a 1", "turn", asked + std::chrono::seconds(3)), first);
  const uint64_t other = keep("a 2", "turn", asked);
  EXPECT_NE(other, first);
  const uint64_t edited = keep("a 1", "turn, edited", asked + std::chrono::seconds(6));
  EXPECT_NE(edited, first);
  // Came due and gone from the memo: asked again, the same answer keeps its number.
  const auto due = memo.dueAfter("a 1", asked + std::chrono::seconds(6));
  EXPECT_FALSE(memo.find("a 1", due));
  EXPECT_EQ(keep("a 1", "turn, edited", due + std::chrono::seconds(1)), edited);
  EXPECT_EQ(memo.find("a 1", due + std::chrono::seconds(2))->serial, edited);
  // Without a comparison every answer is another.
  EXPECT_NE(memo.keep("a 2", std::make_shared<std::string>("turn"), 1, 5, asked), other);
}
// A part asked whole again that told just what its kept answer was made of
// stands as kept, renewed: the same number, due again as a part kept now
// (a whole cycle on when it was asked because it came due), heard as the
// renewal says. Anything else told, an answer not made of the telling
// alone, a part not kept or a clock gone back renews nothing.
TEST(PartMemo, APartThatToldWhatItsKeptAnswerWasMadeOfIsRenewed) {
  using Memo = PartMemo<std::string>;
  const auto asked = Memo::Time{} + std::chrono::hours(1);
  const auto later = asked + std::chrono::seconds(3);
  Memo memo(60);
  const uint64_t serial = memo.keep("a 1", std::make_shared<std::string>("turn"), 1, 5, asked, {"a 1"}, false, {}, 77);
  memo.keep("a 2", std::make_shared<std::string>("turn"), 1, 5, asked, {"a 2"}, false, {}, 0);
  struct Case {
    const char* what;
    std::string key;
    uint64_t told;
    Memo::Time at;
    bool renewed;
  };
  const Case cases[] = {
      {"told something else", "a 1", 78, later, false},
      {"nothing told", "a 1", 0, later, false},
      {"an answer not made of the telling", "a 2", 0, later, false},
      {"not kept", "a 3", 77, later, false},
      {"the clock gone back", "a 1", 77, asked - std::chrono::seconds(1), false},
      {"the same told", "a 1", 77, later, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto renewed = memo.renew(c.key, c.told, c.at, true);
    ASSERT_EQ(renewed.has_value(), c.renewed);
    if (!renewed) continue;
    EXPECT_EQ(renewed->serial, serial);
    EXPECT_EQ(*renewed->answer, "turn");
    EXPECT_TRUE(renewed->heard);
    EXPECT_EQ(renewed->due, memo.dueAfter(c.key, c.at));
    EXPECT_EQ(memo.find(c.key, c.at)->serial, serial);
  }
  // Came due, then renewed: due a whole cycle after it came due, and found
  // again until then.
  const auto due = memo.dueAfter("a 1", later);
  EXPECT_FALSE(memo.find("a 1", due));
  const auto rotated = memo.renew("a 1", 77, due + std::chrono::seconds(2), false);
  ASSERT_TRUE(rotated);
  EXPECT_FALSE(rotated->heard);
  EXPECT_EQ(rotated->due, due + std::chrono::seconds(60));
  EXPECT_TRUE(memo.find("a 1", due + std::chrono::seconds(59)));
  // Kept again with another answer, what it tells next is held against that one's.
  memo.keep("a 1", std::make_shared<std::string>("turn, edited"), 1, 5, due + std::chrono::seconds(3), {"a 1"}, false,
            {}, 79);
  EXPECT_FALSE(memo.renew("a 1", 77, due + std::chrono::seconds(4), true));
  EXPECT_EQ(*memo.renew("a 1", 79, due + std::chrono::seconds(4), true)->answer, "turn, edited");
}

TEST(PartMemo, KeepingMoreObjectsThanTheLimitForgetsWhatWasKept) {
  PartMemo<std::string> memo;
  const auto now = PartMemo<std::string>::Time{} + std::chrono::hours(1);
  const auto part = std::make_shared<std::string>("part");
  memo.keep("a 1", part, 1, limits.partMemoObjects - 10, now);
  memo.keep("a 2", part, 1, 10, now);
  EXPECT_TRUE(memo.find("a 1", now));
  memo.keep("a 3", part, 1, 1, now);
  EXPECT_FALSE(memo.find("a 1", now));
  EXPECT_TRUE(memo.find("a 3", now));
  EXPECT_EQ(memo.objects(), 1u);
  // A part larger than the limit is not kept at all.
  memo.keep("a 4", part, 1, limits.partMemoObjects + 1, now);
  EXPECT_FALSE(memo.find("a 4", now));
}

TEST(PartMemo, AStructureEventForgetsThePartThatHoldsItsObjectAndNoOther) {
  PartMemo<std::string> memo;
  const auto now = PartMemo<std::string>::Time{} + std::chrono::hours(1);
  const auto part = std::make_shared<std::string>("part");
  memo.keep("a 1", part, 2, 3, now, {"a 1", "a 11", "a 12"}, true);
  memo.keep("a 2", part, 1, 2, now, {"a 2", "a 21"}, true);
  ASSERT_TRUE(memo.find("a 1", now));
  EXPECT_TRUE(memo.find("a 1", now)->heard);
  // The list both parts are in, and an object of no part: nothing kept changed.
  memo.changed({"a 0", "b 12"});
  EXPECT_TRUE(memo.find("a 1", now));
  EXPECT_TRUE(memo.find("a 2", now));
  // A child added deep in the first part.
  memo.changed({"a 12"});
  EXPECT_FALSE(memo.find("a 1", now));
  EXPECT_TRUE(memo.find("a 2", now));
  EXPECT_EQ(memo.objects(), 2u);
  // Asked again, it is kept again, and only its own objects name it.
  memo.keep("a 1", part, 2, 2, now, {"a 1", "a 11"}, true);
  memo.changed({"a 12"});
  EXPECT_TRUE(memo.find("a 1", now));
  // Events missed: every part kept is checked another way.
  memo.unheard();
  EXPECT_FALSE(memo.find("a 1", now)->heard);
  EXPECT_FALSE(memo.find("a 2", now)->heard);
  // An object that moved to another part names that part only.
  memo.keep("a 3", part, 1, 2, now, {"a 3", "a 21"}, true);
  EXPECT_FALSE(memo.find("a 2", now));
  memo.changed({"a 21"});
  EXPECT_FALSE(memo.find("a 3", now));
  EXPECT_TRUE(memo.find("a 1", now));
  // Renewed with the same answer and objects (a part on screen is asked
  // every read), its objects still name it and count once.
  const PartMemo<std::string>::Same same = [](const std::string& a, const std::string& b) { return a == b; };
  const size_t before = memo.objects();
  const uint64_t first = memo.keep("a 4", part, 1, 2, now, {"a 4", "a 41"}, true, same);
  EXPECT_EQ(memo.keep("a 4", part, 1, 2, now + std::chrono::seconds(3), {"a 4", "a 41"}, true, same), first);
  EXPECT_EQ(memo.objects(), before + 2);
  memo.changed({"a 41"});
  EXPECT_FALSE(memo.find("a 4", now + std::chrono::seconds(3)));
  EXPECT_EQ(memo.objects(), before);
}

TEST(ShownRuns, AListsShownChildrenAreKeptOnlyAsOneRunAndFoundWhereTheyStandNow) {
  using Paths = std::vector<std::string_view>;
  const Paths list{"/0", "/1", "/2", "/3", "/4", "/5"};
  const std::unordered_set<std::string> middle{"/2", "/3"};
  struct Case {
    const char* what;
    std::unordered_set<std::string> shown;  // as the list told them
    Paths now;                             // its children at the next read
    std::optional<std::pair<size_t, size_t>> found;
  };
  const std::vector<Case> cases{
      {"the same children", middle, list, std::pair{2u, 3u}},
      {"a child added above", middle, {"/0", "/9", "/1", "/2", "/3", "/4", "/5"}, std::pair{3u, 4u}},
      {"a child added inside the run", middle, {"/0", "/1", "/2", "/9", "/3", "/4"}, std::nullopt},
      {"a child of the run gone", middle, {"/0", "/1", "/2", "/4", "/5"}, std::nullopt},
      {"the run at the end", {"/4", "/5"}, list, std::pair{4u, 5u}},
      {"two runs (something fixed on screen)", {"/0", "/3", "/4"}, list, std::nullopt},
      {"a shown child the list does not have", {"/2", "/3", "/7"}, list, std::nullopt},
      {"nothing shown", {}, list, std::nullopt},
  };
  for (const auto& c : cases) {
    ShownRuns runs;
    runs.told("list", list, c.shown);
    const auto place = runs.find("list", c.now);
    ASSERT_EQ(place.has_value(), c.found.has_value()) << c.what;
    if (place) {
      EXPECT_EQ(std::pair(place->first, place->last), *c.found) << c.what;
    }
  }
  // A list told a second time with no run forgets the first; another list
  // is another run.
  ShownRuns runs;
  runs.told("list", list, middle);
  runs.told("other", list, {"/0"});
  runs.told("list", list, {"/1", "/5"});
  EXPECT_FALSE(runs.find("list", list));
  EXPECT_TRUE(runs.find("other", list));
  // More shown than the next read would ask one by one: asked as a whole.
  std::vector<std::string> many;
  Paths long_;
  std::unordered_set<std::string> all;
  for (size_t i = 0; i <= limits.shownRunMost; ++i) many.push_back("/" + std::to_string(i));
  for (const auto& p : many) {
    long_.emplace_back(p);
    all.insert(p);
  }
  runs.told("long", long_, all);
  EXPECT_FALSE(runs.find("long", long_));
}

TEST(ShownRuns, ARunStandsOnlyWhileEachOfItsChildrenIsShownAndNeitherNeighbourIs) {
  // A run of two in the middle of six children: the states asked are of
  // the children 1 to 4.
  const ShownRuns::Place middle{2, 3};
  const std::optional<bool> yes = true, no = false, unknown;
  struct Case {
    const char* what;
    ShownRuns::Place place;
    std::vector<std::optional<bool>> showing;
    bool stands;
  };
  const std::vector<Case> cases{
      {"nothing moved", middle, {no, yes, yes, no}, true},
      {"scrolled down a little", middle, {no, yes, yes, yes}, false},
      {"scrolled up a little", middle, {yes, yes, yes, no}, false},
      {"scrolled off the run's first child", middle, {no, no, yes, no}, false},
      {"scrolled far away", middle, {no, no, no, no}, false},
      {"a state that did not come", middle, {no, yes, unknown, no}, false},
      {"a state missing", middle, {no, yes, yes}, false},
      {"the run at the top, nothing moved", {0, 1}, {yes, yes, no}, true},
      {"the run at the bottom, nothing moved", {4, 5}, {no, yes, yes}, true},
      {"the run at the bottom, scrolled up", {4, 5}, {yes, yes, yes}, false},
      {"a place past the children", {5, 6}, {no, yes, yes}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownRuns::stillShown(c.place, 6, c.showing), c.stands) << c.what;
}

using MembershipLists = std::vector<std::optional<std::vector<ChildReference>>>;
// What the browser answers each call of `code`: the objects whose role is in
// the call's set.
MembershipLists membershipAnswer(const RoleMembership::Codes& code,
                                 const std::vector<std::pair<std::string, uint32_t>>& tree) {
  MembershipLists lists;
  for (unsigned bit = 0; bit < code.bits; ++bit) {
    const auto words = RoleMembership::rolesWithBit(bit, code);
    std::vector<ChildReference> listed;
    for (const auto& [path, role] : tree)
      if ((static_cast<uint32_t>(words.at(role / 32)) >> (role % 32)) & 1u) listed.push_back({"", path});
    lists.push_back(std::move(listed));
  }
  return lists;
}

TEST(RoleMembership, EachObjectsRoleIsTheBitsOfTheListsItIsIn) {
  using Lists = MembershipLists;
  const auto answer = [](const std::vector<std::pair<std::string, uint32_t>>& tree) {
    return membershipAnswer(RoleMembership::codes(), tree);
  };
  std::vector<std::pair<std::string, uint32_t>> tree;
  std::vector<std::string> objects;
  for (uint32_t role = 1; role < ATSPI_ROLE_LAST_DEFINED; ++role) {
    tree.emplace_back("/o/" + std::to_string(role), role);
    objects.push_back(tree.back().first);
  }
  // A role pages are made of is told; any other is not, and its object is
  // asked by a call of its own.
  const auto told = RoleMembership::roles(objects, answer(tree));
  const auto& frequent = RoleMembership::frequent;
  for (const auto& [path, role] : tree)
    if (std::find(frequent.begin(), frequent.end(), role) != frequent.end())
      EXPECT_EQ(told.at(path), role) << path;
    else
      EXPECT_FALSE(told.contains(path)) << path;
  EXPECT_EQ(told.size(), frequent.size());

  // What a page is mostly made of is listed once per object: a browser
  // spends most of such a call beyond its looking on the objects it lists.
  const std::vector<std::pair<std::string, uint32_t>> page{{"/t", ATSPI_ROLE_STATIC},
                                                           {"/p", ATSPI_ROLE_PARAGRAPH},
                                                           {"/d", ATSPI_ROLE_PANEL},
                                                           {"/s", ATSPI_ROLE_SECTION},
                                                           {"/i", ATSPI_ROLE_LIST_ITEM}};
  size_t listed = 0;
  for (const auto& list : answer(page)) listed += list->size();
  EXPECT_EQ(listed, page.size());

  // Gone between the calls (in no list), listed but not of the part, of
  // another application: no role told; one list missing: none at all.
  const std::vector<std::string> part{"/a", "/gone"};
  Lists lists = answer({{"/a", ATSPI_ROLE_PARAGRAPH}, {"/stranger", ATSPI_ROLE_LINK}});
  for (auto& list : lists) list->push_back({":1.9", "/a"});
  const auto some = RoleMembership::roles(part, lists);
  EXPECT_EQ(some.size(), 1u);
  EXPECT_EQ(some.at("/a"), static_cast<uint32_t>(ATSPI_ROLE_PARAGRAPH));
  lists.back().reset();
  EXPECT_TRUE(RoleMembership::roles(part, lists).empty());
}

TEST(RoleMembership, ALongPagesCodeFitsTheRolesItsSampleHad) {
  const auto& answer = membershipAnswer;
  // Fitted to a sample of 64 parts: as many calls a part as the roles need,
  // unless leaving the rarest out (each of its objects then asked alone)
  // costs less.
  const uint32_t text = ATSPI_ROLE_STATIC, para = ATSPI_ROLE_PARAGRAPH, sect = ATSPI_ROLE_SECTION,
                 item = ATSPI_ROLE_LIST_ITEM, head = ATSPI_ROLE_HEADING, image = ATSPI_ROLE_IMAGE;
  struct Case {
    const char* what;
    std::map<uint32_t, size_t> counts;
    unsigned bits;
  };
  const std::vector<Case> cases{
      {"one role", {{text, 900}}, 1},
      {"three roles: two bits", {{text, 900}, {para, 300}, {sect, 200}}, 2},
      {"a rare fourth role is asked alone", {{text, 900}, {para, 300}, {sect, 200}, {image, 10}}, 2},
      {"a fourth role as frequent as a part takes a bit", {{text, 900}, {para, 300}, {sect, 200}, {image, 300}}, 3},
      {"objects told no role are asked alone whatever the code", {{text, 900}, {0, 400}}, 1},
      {"nothing told: the code for any page", {}, RoleMembership::bits},
      {"no role told: the code for any page", {{0, 400}}, RoleMembership::bits},
  };
  for (const auto& c : cases) EXPECT_EQ(RoleMembership::fittedTo(c.counts, 64).bits, c.bits) << c.what;

  // Each ranked role that has a code is told, the one whose code is in every
  // list too; one past the codes, or never ranked, is in no list and told none.
  const auto code = RoleMembership::fitted({text, para, sect, item, head}, 2);
  const std::vector<std::pair<std::string, uint32_t>> page{
      {"/t", text}, {"/p", para}, {"/s", sect}, {"/i", item}, {"/h", head}, {"/img", image}};
  std::vector<std::string> objects;
  for (const auto& [path, role] : page) objects.push_back(path);
  const auto told = RoleMembership::roles(objects, answer(code, page), code);
  EXPECT_EQ(told.size(), 3u);
  EXPECT_EQ(told.at("/t"), text);
  EXPECT_EQ(told.at("/p"), para);
  EXPECT_EQ(told.at("/s"), sect);
  // The most frequent role is listed by one call only.
  size_t listed = 0;
  for (const auto& list : answer(code, {{"/t", text}})) listed += list->size();
  EXPECT_EQ(listed, 1u);
  // No more bits than the roles need: a bit without roles would list all.
  EXPECT_EQ(RoleMembership::fitted({text, para}, 5).bits, 2u);
  // Lists of another code's length tell nothing.
  EXPECT_TRUE(RoleMembership::roles(objects, answer(RoleMembership::codes(), page), code).empty());
}

TEST(RoleMembership, AListCutAtAChunkGoesOnFromThePartItsLastObjectIsIn) {
  using Goes = RoleMembership::Goes;
  // A list of three parts: /t1 (objects /a, /b), /t2 (/c), /t3 (/d).
  const std::unordered_map<std::string, std::string> partOf{
      {"/t1", "/t1"}, {"/a", "/t1"}, {"/b", "/t1"}, {"/t2", "/t2"}, {"/c", "/t2"}, {"/t3", "/t3"}, {"/d", "/t3"}};
  const std::string t1 = "/t1", t2 = "/t2";
  struct Case {
    const char* what;
    std::vector<ChildReference> listed;
    size_t answered;
    const std::string* from;
    Goes goes;
    const char* onFrom;
  };
  const std::vector<Case> cases{
      {"shorter than a chunk: done", {{"", "/a"}}, 1, nullptr, Goes::done, nullptr},
      {"cut in a part: on from it", {{"", "/a"}, {"", "/b"}}, 2, nullptr, Goes::on, "/t1"},
      {"cut at a part's root: on from it", {{"", "/a"}, {"", "/t2"}}, 2, &t1, Goes::on, "/t2"},
      {"cut in the part it went on from: no headway", {{"", "/c"}, {"", "/c"}}, 2, &t2, Goes::failed, nullptr},
      {"last object in no part told", {{"", "/a"}, {"", "/new"}}, 2, nullptr, Goes::failed, nullptr},
      {"last object of another application", {{"", "/a"}, {":1.9", "/b"}}, 2, nullptr, Goes::failed, nullptr},
      {"empty and cut", {}, 2, nullptr, Goes::failed, nullptr},
  };
  for (const auto& c : cases) {
    const std::string* onFrom = nullptr;
    EXPECT_EQ(RoleMembership::next(c.listed, c.answered, 2, partOf, c.from, onFrom), c.goes) << c.what;
    if (c.onFrom) {
      ASSERT_NE(onFrom, nullptr) << c.what;
      EXPECT_EQ(*onFrom, c.onFrom) << c.what;
    }
  }
}

TEST(Processes, LanguagesComeFromTheLocaleVariables) {
  using Env = std::map<std::string, std::string>;
  const std::vector<std::pair<Env, std::optional<std::string>>> cases = {
      {{{"LANG", "en_GB.UTF-8"}}, "en-GB"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "de-DE"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "fr_FR@euro"}}, "fr-FR"},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "pt_BR:en"}}, "pt-BR"},
      {{{"LANG", "C"}, {"LANGUAGE", "de"}}, "en-US"},  // LANGUAGE counts only with a real locale
      {{}, "en-US"},
      {{{"LANG", "x\"y"}}, std::nullopt},
  };
  for (const auto& [env, expected] : cases) EXPECT_EQ(languageOf(env), expected) << env.begin()->second;
}

TEST(Processes, ABrowserIsItsFirstProcessNotItsHelpers) {
  test::TempDir proc;
  std::filesystem::create_directories(proc.path());
  {
    std::ofstream(proc.path() / "stat") << "cpu 1 2 3\nintr 9 8 7\nctxt 5\nbtime 1700000000\nprocesses 6\n";
  }
  auto process = [&](int pid, int parent, const std::string& comm, const std::string& argv0, int started = 500) {
    const auto dir = proc.path() / std::to_string(pid);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "stat") << pid << " (" << comm << ") S " << parent
                                << " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 " << started << " 0 0\n";
    std::ofstream(dir / "cmdline") << argv0 << '\0' << "--flag" << '\0';
  };
  process(100, 1, "chromium", "/usr/lib/chromium/chromium");
  process(101, 100, "chromium", "/usr/lib/chromium/chromium");  // zygote
  process(102, 101, "chromium", "/usr/lib/chromium/chromium");  // renderer
  process(200, 1, "a) b (c", "/usr/bin/google-chrome-stable");  // a name with parentheses
  process(300, 1, "firefox-esr", "/usr/lib/firefox-esr/firefox-esr");
  process(400, 1, "bash", "/bin/bash");
  {
    std::ofstream(proc.path() / "500" / "stat");  // unreadable rubbish
  }
  // Another user's browser is never this user's application.
  EXPECT_TRUE(Processes(proc.path(), ::geteuid() + 1).applications("com.google.Chrome").empty());

  Processes p(proc.path(), ::geteuid());
  std::vector<Pid> chrome;
  for (const auto& app : p.applications("com.google.Chrome")) chrome.push_back(app.pid);
  EXPECT_EQ(chrome, (std::vector<Pid>{100, 200}));
  const auto firefoxes = p.applications("org.mozilla.firefox");
  ASSERT_EQ(firefoxes.size(), 1u);
  const auto firefox = p.read(300);
  ASSERT_TRUE(firefox && firefox->launched);
  EXPECT_EQ(firefoxes[0].launched, firefox->launched);
  // Boot time plus 500 ticks, in seconds since 2001.
  EXPECT_DOUBLE_EQ(*firefox->launched, 1700000000.0 + 500.0 / sysconf(_SC_CLK_TCK) - 978307200.0);
  EXPECT_FALSE(p.read(500));
  EXPECT_FALSE(p.read(-1));

  // What a scan found stands only while each is still the process it was.
  const auto found = p.applications("com.google.Chrome");
  EXPECT_TRUE(p.stillRunning(found));
  process(200, 1, "bash", "/bin/bash");  // the same pid, now another program
  EXPECT_FALSE(p.stillRunning(found));
  process(200, 1, "a) b (c", "/usr/bin/google-chrome-stable", 900);  // started again, later
  EXPECT_FALSE(p.stillRunning(found));
  std::filesystem::remove_all(proc.path() / "200");
  EXPECT_FALSE(p.stillRunning(found));
  process(200, 1, "a) b (c", "/usr/bin/google-chrome-stable");
  EXPECT_TRUE(p.stillRunning(found));
}

// ---- the accessibility switch, written down ----

TEST(SwitchRecord, OnlyASwitchLeftOnByAnAgentThatIsGoneIsPutBack) {
  test::TempDir dir;
  const auto proc = dir.path() / "proc";
  std::filesystem::create_directories(proc);
  std::ofstream(proc / "stat") << "btime 1700000000\n";
  auto process = [&](int pid, int started) {
    std::filesystem::create_directories(proc / std::to_string(pid));
    std::ofstream(proc / std::to_string(pid) / "stat")
        << pid << " (zel-ax) S 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 " << started << " 0 0\n";
  };
  const Processes processes(proc, ::geteuid());
  EXPECT_EQ(SwitchRecord::in(nullptr), std::nullopt);
  EXPECT_EQ(SwitchRecord::in("relative"), std::nullopt);
  const auto file = SwitchRecord::in(dir.path().c_str());
  ASSERT_TRUE(file);
  const Processes real;
  const SwitchRecord record(file, real);  // this very process turns it on
  EXPECT_FALSE(record.leftOnByAGoneAgent());      // nothing written down
  record.turnedOn();
  EXPECT_TRUE(std::filesystem::exists(*file));
  EXPECT_FALSE(record.leftOnByAGoneAgent());  // its owner still runs
  record.putBack();
  EXPECT_FALSE(std::filesystem::exists(*file));

  const SwitchRecord fake(file, processes);
  process(4242, 500);
  const double launched = 1700000000.0 + 500.0 / sysconf(_SC_CLK_TCK) - 978307200.0;
  auto written = [&](const std::string& text) {
    std::ofstream(*file) << text;
    return fake.leftOnByAGoneAgent();
  };
  std::ostringstream same;
  same.precision(17);
  same << "4242 " << launched << "\n";
  EXPECT_FALSE(written(same.str()));      // still running
  EXPECT_TRUE(written("4242 12345\n"));  // the id given to another process since
  EXPECT_TRUE(written("4343 " + std::to_string(launched) + "\n"));  // gone
  EXPECT_TRUE(written("rubbish"));       // spoilt: nobody owns it
  EXPECT_TRUE(written("-1 0\n"));
}

// ---- trust ----

TEST(ExecutableTrust, OnlyARootOwnedExecutableNobodyElseCouldHaveChangedIsTrusted) {
  auto file = [](unsigned uid, unsigned mode, unsigned long long inode = 7) {
    return FileFacts{true, true, false, uid, mode, 1, inode};
  };
  auto dir = [](unsigned uid, unsigned mode) { return FileFacts{true, false, true, uid, mode, 1, 1}; };
  struct Trial {
    const char* what;
    std::string target;
    FileFacts running;
    FileFacts onDisk;
    FileFacts parent;
    SignatureVerdict expected;
  };
  const std::vector<Trial> trials = {
      {"root's, in root's folders", "/usr/lib/chromium/chromium", file(0, 0755), file(0, 0755), dir(0, 0755),
       SignatureVerdict::vendors},
      {"a user's", "/usr/lib/chromium/chromium", file(1000, 0755), file(1000, 0755), dir(0, 0755),
       SignatureVerdict::refused},
      {"writable by its group", "/usr/lib/chromium/chromium", file(0, 0775), file(0, 0775), dir(0, 0755),
       SignatureVerdict::refused},
      {"in a folder others may write", "/usr/lib/chromium/chromium", file(0, 0755), file(0, 0755), dir(0, 01777),
       SignatureVerdict::refused},
      {"in a user's folder", "/usr/lib/chromium/chromium", file(0, 0755), file(0, 0755), dir(1000, 0755),
       SignatureVerdict::refused},
      {"deleted since it started", "/usr/lib/chromium/chromium (deleted)", file(0, 0755), {}, dir(0, 0755),
       SignatureVerdict::changedOnDisk},
      {"replaced since it started", "/usr/lib/chromium/chromium", file(0, 0755, 7), file(0, 0755, 8), dir(0, 0755),
       SignatureVerdict::changedOnDisk},
      {"a relative path", "chromium", file(0, 0755), file(0, 0755), dir(0, 0755), SignatureVerdict::refused},
  };
  for (const auto& t : trials) {
    const Inspect inspect = [&](const std::filesystem::path& p) {
      return p == std::filesystem::path(t.target) ? t.onDisk : t.parent;
    };
    EXPECT_EQ(executableVerdict(t.target, t.running, inspect), t.expected) << t.what;
  }
}

// A reply as an application might send it, sealed and ready to be read.
class Replies : public ::testing::Test {
 protected:
  // Messages are made only on a bus that is open: one to nobody in particular.
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    peer_ = ends[1];
    ASSERT_GE(sd_bus_new(&bus_), 0);
    ASSERT_GE(sd_bus_set_fd(bus_, ends[0], ends[0]), 0);
    ASSERT_GE(sd_bus_start(bus_), 0);
  }
  void TearDown() override {
    sd_bus_close_unref(bus_);
    close(peer_);
  }
  template <class... Values>
  Message reply(const char* signature, Values... values) {
    sd_bus_message* m = nullptr;
    EXPECT_GE(sd_bus_message_new_method_call(bus_, &m, "org.example", "/", "org.example", "M"), 0);
    EXPECT_GE(sd_bus_message_append(m, signature, values...), 0);
    EXPECT_GE(sd_bus_message_seal(m, ++cookie_, 0), 0);
    return Message(m);
  }
  sd_bus* bus_ = nullptr;
  int peer_ = -1;
  uint64_t cookie_ = 0;
};

TEST_F(Replies, AReplyOfAnotherShapeReadsAsNothing) {
  EXPECT_EQ(ReplyReader::word(reply("u", 7u).get()), 7u);
  EXPECT_EQ(ReplyReader::word(reply("i", 7).get()), std::nullopt);
  EXPECT_EQ(ReplyReader::string(reply("s", "text").get()), "text");
  EXPECT_EQ(ReplyReader::string(reply("ss", "a", "b").get()), std::nullopt);
  EXPECT_EQ(ReplyReader::boxedString(reply("v", "s", "Chromium").get()), "Chromium");
  EXPECT_EQ(ReplyReader::boxedString(reply("v", "u", 3u).get()), std::nullopt);
  EXPECT_EQ(ReplyReader::stringMap(reply("a{ss}", 2, "tag", "p", "class", "x y").get()),
            (std::map<std::string, std::string>{{"class", "x y"}, {"tag", "p"}}));
  EXPECT_EQ(ReplyReader::stringMap(reply("a{sv}", 0).get()), std::nullopt);
  EXPECT_EQ(ReplyReader::words(reply("au", 2, 5u, 1u << 3).get()), (std::vector<uint32_t>{5u, 8u}));
  EXPECT_EQ(ReplyReader::references(reply("a(ss)", 0).get(), ":1.2"), std::nullopt);
  EXPECT_EQ(ReplyReader::subtree(reply("a(so)", 0).get(), 10, [](auto...) { return true; }), false);
  EXPECT_EQ(ReplyReader::properties(nullptr), std::nullopt);
}

TEST_F(Replies, ChildrenOfTheApplicationItselfNameNoOtherProcess) {
  auto refs = ReplyReader::references(
      reply("a(so)", 2, ":1.2", "/org/a11y/atspi/accessible/5", ":1.9", "/org/a11y/atspi/accessible/1").get(), ":1.2");
  ASSERT_TRUE(refs);
  ASSERT_EQ(refs->size(), 2u);
  EXPECT_EQ((*refs)[0].busName, "");
  EXPECT_EQ((*refs)[0].path, "/org/a11y/atspi/accessible/5");
  EXPECT_EQ((*refs)[1].busName, ":1.9");
}

// A window's relation set names the application root (7, "parent window
// of") and the shown tab's document (13, "embeds"); only the asked type counts.
TEST_F(Replies, ARelationSetGivesTheTargetsOfOneRelation) {
  auto set = [&] {
    return reply("a(ua(so))", 2, 7u, 1, ":1.2", "/org/a11y/atspi/accessible/root", 13u, 1, ":1.2",
                 "/org/a11y/atspi/accessible/7");
  };
  auto pages = ReplyReader::related(set().get(), 13, ":1.2");
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_EQ(pages->front().busName, "");
  EXPECT_EQ(pages->front().path, "/org/a11y/atspi/accessible/7");
  auto none = ReplyReader::related(set().get(), 15, ":1.2");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(ReplyReader::related(reply("a(ua(ss))", 1, 13u, 1, ":1.2", "x").get(), 13, ":1.2"));
  EXPECT_FALSE(ReplyReader::related(nullptr, 13, ":1.2"));
}

TEST_F(Replies, PropertiesOfTheWrongTypeOrUnknownAreLeftOut) {
  auto p = ReplyReader::properties(reply("a{sv}", 5, "Name", "s", "Send", "Description", "u", 4u, "Parent", "(so)",
                                         ":1.2", "/org/a11y/atspi/accessible/1", "ChildCount", "i", 3, "Attributes",
                                         "a{ss}", 1, "tag", "button")
                                       .get());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name, "Send");
  EXPECT_EQ(p->description, std::nullopt);
  EXPECT_EQ(p->childCount, 3);
  EXPECT_EQ(p->attributes, (std::map<std::string, std::string>{{"tag", "button"}}));
}

TEST_F(Replies, ASubtreeIsToldInOrderAndNoLongerThanAllowed) {
  auto tree = [&] {
    return reply("a((so)a{sv})", 2, ":1.2", "/org/a11y/atspi/accessible/7", 2, "Name", "s", "turn", "ChildCount", "i",
                 1, ":1.2", "/org/a11y/atspi/accessible/8", 1, "ChildCount", "i", 0);
  };
  std::vector<std::string> seen;
  EXPECT_TRUE(ReplyReader::subtree(tree().get(), 2, [&](const char*, const char* path, PropertyViews&& p) {
    seen.push_back(std::string(path) + " " + std::string(p.name.value_or("-")) + " " +
                   std::to_string(p.childCount.value_or(-1)));
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"/org/a11y/atspi/accessible/7 turn 1", "/org/a11y/atspi/accessible/8 - 0"}));
  EXPECT_FALSE(ReplyReader::subtree(tree().get(), 1, [](auto...) { return true; }));
  EXPECT_FALSE(ReplyReader::subtree(tree().get(), 2, [](auto...) { return false; }));
}

// An application with a connection of its own, on a socket: it answers
// "Echo" with the object's path and "Fail" with an error, leaves "Hold"
// unanswered, and at "Close" closes the connection; one connection at a
// time, as many as are made. A volley ends with "Close": closing while the
// caller still writes would fail its write and drop replies already sent,
// which is the kernel's timing, not what is under test.
class Peer {
 public:
  Peer() {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = (dir_ / "peer").string();
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(listener_, 4), 0);
    address_ = "unix:path=" + path;
    thread_ = std::thread([this] { serve(); });
  }
  ~Peer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);  // ends a waiting accept
    thread_.join();
    close(listener_);
  }
  const std::string& address() const { return address_; }

 private:
  void serve() {
    while (!stop_) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      sd_bus* b = nullptr;
      sd_id128_t id;
      if (sd_bus_new(&b) < 0 || sd_id128_randomize(&id) < 0 || sd_bus_set_fd(b, fd, fd) < 0 ||
          sd_bus_set_server(b, 1, id) < 0 || sd_bus_add_filter(b, nullptr, &Peer::answer, b) < 0 ||
          sd_bus_start(b) < 0) {
        sd_bus_close_unref(b);
        continue;
      }
      while (!stop_ && sd_bus_is_open(b) > 0) {
        const int r = sd_bus_process(b, nullptr);
        if (r < 0) break;
        if (r == 0) sd_bus_wait(b, 50'000);  // a while, to see `stop_`
      }
      sd_bus_flush_close_unref(b);
    }
  }
  static int answer(sd_bus_message* m, void* bus, sd_bus_error*) {
    if (!sd_bus_message_is_method_call(m, nullptr, nullptr)) return 0;
    const std::string_view member = sd_bus_message_get_member(m);
    if (member == "Close") {
      sd_bus_flush(static_cast<sd_bus*>(bus));
      sd_bus_close(static_cast<sd_bus*>(bus));
    } else if (member == "Hold") {
    } else if (member == "Fail") {
      sd_bus_reply_method_errorf(m, SD_BUS_ERROR_FAILED, "no");
    } else {
      sd_bus_reply_method_return(m, "s", sd_bus_message_get_path(m));
    }
    return 1;
  }

  test::TempDir dir_;
  int listener_ = -1;
  std::string address_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

Call peerCall(const char* path, const char* method) { return {":1.1", path, "org.example.Peer", method, nullptr}; }

// A volley's replies are told to its caller as they come, so that it reads
// one while the application makes the next: each exactly once, those that
// never came (the application closed) once the volley gave up on them, and
// what the caller throws only after every reply is in.
TEST(AppConnections, EachReplyIsToldOnceAndWhatTheCallerThrowsWaitsForTheVolley) {
  Peer peer;
  AppConnections connections;
  const AppRoute route{peer.address(), true};
  std::vector<Call> calls{peerCall("/a", "Echo"), peerCall("/b", "Fail"), peerCall("/c", "Hold"),
                          peerCall("/d", "Close")};
  std::vector<Reply> replies(calls.size());
  std::vector<std::pair<size_t, Failure>> told;
  std::exception_ptr thrown;
  ASSERT_TRUE(connections.send(route, calls, {0, 1, 2, 3}, replies, 10'000,
                               [&](size_t i, const Reply& r) { told.emplace_back(i, r.failure); }, thrown));
  EXPECT_FALSE(thrown);
  // The answers first, as they came; then the calls left when the
  // connection went, in either order, failed.
  ASSERT_EQ(told.size(), 4u);
  std::sort(told.begin() + 2, told.end());
  EXPECT_EQ(told[0], std::pair(size_t{0}, Failure::none));
  EXPECT_EQ(told[1], std::pair(size_t{1}, Failure::other));
  for (size_t k : {2, 3}) {
    EXPECT_EQ(told[k].first, k);
    EXPECT_NE(told[k].second, Failure::none);
  }
  EXPECT_EQ(ReplyReader::string(replies[0].message.get()), "/a");

  std::vector<Call> more{peerCall("/e", "Echo"), peerCall("/f", "Echo")};
  std::vector<Reply> moreReplies(more.size());
  int calledTimes = 0;
  ASSERT_TRUE(connections.send(route, more, {0, 1}, moreReplies, 10'000,
                               [&](size_t, const Reply&) {
                                 ++calledTimes;
                                 throw std::runtime_error("the caller's own fault");
                               },
                               thrown));
  EXPECT_TRUE(thrown);
  EXPECT_EQ(calledTimes, 1);
  EXPECT_EQ(ReplyReader::string(moreReplies[1].message.get()), "/f");
}

}  // namespace
}  // namespace zel::platform::atspi
