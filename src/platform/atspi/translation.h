#pragma once
// The translation of AT-SPI objects into the macOS accessibility vocabulary
// the library reads: for each object, the element the macOS tree of the same
// page shows, and for each element, the children that tree gives it. One
// table of roles (with a few rows by HTML tag) carries every fact about a
// role; pure functions, so that recorded trees test it without a bus.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atspi/atspi_node.h"

namespace zel::platform::atspi {

// What differs between the toolkits that put their trees on the bus.
struct Toolkit {
  std::string name;  // the application's "ToolkitName"
  // Text runs are children of their own (Chromium); otherwise they sit in the
  // parent's text between U+FFFC marks (Gecko) and are made children here.
  bool textRunsAreChildren = true;
  // Containers of which only one is shown, the others holding preloaded,
  // hidden documents (Gecko's tab panels): the parent's tag, the container
  // class and the class of the one shown.
  std::string deckTag;
  std::string deckClass;
  std::string shownClass;
  // An object path names one object for the application's life, so an
  // object's role and attributes may be kept between reads. True of both
  // browsers: at-spi2-core's bridge, which they answer through, numbers an
  // object when it first hands it out and never gives a number again.
  bool pathsAreLasting = false;
  // A page's document tells its tag once the browser has the page's
  // attributes. Gecko's main process has a page's names, attributes and
  // texts only once some reader first asks for them, and answers them all
  // empty until they come from the page's process (some 50 ms): a document
  // without a tag is a page not ready to be read.
  bool documentsTellTag = false;
};

// The row of a toolkit by its name; an unknown toolkit gets Chromium's rules,
// but nothing of it is kept between reads.
const Toolkit& toolkitNamed(std::string_view name);

// One element in the library's words.
struct Translation {
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  std::optional<std::string> desc;
  std::optional<std::string> value;
  std::vector<std::string> domClasses;  // web content only
  std::optional<std::string> domID;     // web content only
  std::optional<std::string> identifier;  // browser controls only
  std::optional<std::string> url;
  bool isDocument = false;  // its children are web content
  bool busy = false;        // a document still loading ("AXElementBusy")
  bool isWindow = false;
  friend bool operator==(const Translation&, const Translation&) = default;
};

Translation translate(const AtspiNode& node);

// What an object is in the library's tree.
enum class Kind {
  element,  // an element of its own
  textRun,  // a run of text that is an object of its own (Chromium's text nodes): a static text
  // An inline element (em, code, strong, mark ...) or a container the page
  // never shows as one: no element of its own, its children (its text runs)
  // stand in its parent's list in its place.
  merged,
};
Kind kindOf(const AtspiNode& node);

// Whether the translation reads the object's text: a toolkit's that keeps
// text in the parent, everyone's text boxes.
bool readsText(const Toolkit& toolkit, const std::string& role);

// Whether the translation reads the object's states (a window's activity,
// a text box's lines, a check box's mark, a document's loading): the backend
// asks only for those.
bool readsStates(const std::string& role);

// One child of an element in the library's tree: an object below it (its own
// child, or one lifted out of a merged child) or a run of text its toolkit
// kept in the parent's text.
struct Piece {
  const AtspiObject* object = nullptr;
  std::string text;  // the run, when there is no object
  // An element made here, of this role, in place of a run: the columns and
  // the header a table shows on macOS, which no toolkit puts on the bus.
  std::string_view made;
};

// The children of an element in the library's tree, in order: its objects'
// children with merged ones replaced by their own pieces, hidden ones left
// out, the text runs a toolkit keeps in a parent made pieces of their own,
// blank runs kept only between two pieces of inline text, where the page
// shows them, and after a table's rows a column for each of its columns and
// a header. Absent when a merged child's children are not read yet.
std::optional<std::vector<Piece>> libraryChildren(const Toolkit& toolkit, const AtspiNode& parent,
                                                  const std::vector<std::shared_ptr<const AtspiObject>>& children);

// Whether `child` gives its children to `parent`'s list in its place: an
// inline element, or a generic inline one (a span or an anchor with an id or
// a name) inside a block rather than standing alone in the document.
bool mergedInto(const AtspiNode& parent, const AtspiNode& child);

// Whether an object is hidden from the user: Chromium keeps its hidden views
// and aria-hidden content on the bus, marked "hidden"; macOS leaves them out.
bool isHidden(const AtspiNode& node);

// Whether a child is a hidden deck container under this parent.
bool hiddenInDeck(const Toolkit& toolkit, const AtspiNode& parent, const AtspiNode& child);

// Whether an object is a deck container: its class says whether its tab is
// the one shown and changes in place, with no structure event, so it is
// asked every read, never kept.
bool isDeckContainer(const Toolkit& toolkit, const AtspiNode& node);

// At most `longest` bytes of `text`, cut at a character boundary.
std::string_view boundedText(std::string_view text, size_t longest);

}  // namespace zel::platform::atspi
