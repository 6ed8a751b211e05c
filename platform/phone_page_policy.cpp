/*
 * Builds the Content-Security-Policy of an HTML page whose scripts and styles are inline.
 * ReadPageSources walks the markup once, refuses constructs the policy would block, and collects a
 * hash of the text of each script and style element. PagePolicy joins those hashes into the policy
 * string and permits WebSocket connections to one address and port. A refused page returns false
 * with the reason in error.
 */
#include "platform/phone_page_policy.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace phones {

namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Changes bytes in place and keeps the length, so an offset found in the lowered copy is valid in
// the original. The unsigned char parameter matters because tolower is undefined for negative
// values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A browser hashes the element's text after its parser has made every line end one LF.
std::string Hash(const std::string& text) {
  // Both CR LF and a lone CR become one LF: "a\r\nb\rc" is hashed as "a\nb\nc".
  std::string parsed;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') parsed += text[i];
    else if (i + 1 >= text.size() || text[i + 1] != '\n') parsed += '\n';
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(parsed.data()), parsed.size());
  // The length macro counts the terminating zero, so the result can be appended as a C string.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + base64 + "'";
}

std::string Joined(const std::vector<std::string>& sources) {
  if (sources.empty()) return "'none'";
  std::string all;
  for (const std::string& s : sources) all += (all.empty() ? "" : " ") + s;
  return all;
}

}  // namespace

bool ReadPageSources(const std::string& page, PageSources& out, std::string& error) {
  out = PageSources{};
  // sodium_init returns 1 when already initialised, so only a negative value is a failure. Here
  // and below, the comma expression stores the message and then returns false.
  if (sodium_init() < 0) return error = "no hashing for the pad page's policy", false;
  const std::string lower = Lower(page);
  const size_t n = page.size();
  size_t i = 0;
  while ((i = page.find('<', i)) != std::string::npos) {
    if (page.compare(i, 4, "<!--") == 0) {
      const size_t end = page.find("-->", i + 4);
      if (end == std::string::npos) return error = "the pad page has a comment that never ends", false;
      i = end + 3;
      continue;
    }
    if (i + 1 >= n || !std::isalpha(static_cast<unsigned char>(page[i + 1]))) {
      ++i;  // an end tag, a doctype or a plain '<': no attributes that matter
      continue;
    }
    size_t j = i + 1;
    while (j < n && !Space(page[j]) && page[j] != '>' && page[j] != '/') ++j;
    const std::string tag = lower.substr(i + 1, j - i - 1);
    for (;;) {
      while (j < n && (Space(page[j]) || page[j] == '/')) ++j;
      if (j >= n) return error = "the pad page has a <" + tag + "> tag that never ends", false;
      if (page[j] == '>') break;
      const size_t name = j;
      while (j < n && !Space(page[j]) && page[j] != '=' && page[j] != '>' && page[j] != '/') ++j;
      // Without this step a stray '=' would leave j in place and the loop would never end.
      if (j == name) ++j;  // a stray character: passed over as the browser does
      const std::string attribute = lower.substr(name, j - name);
      while (j < n && Space(page[j])) ++j;
      if (j < n && page[j] == '=') {
        ++j;
        while (j < n && Space(page[j])) ++j;
        if (j < n && (page[j] == '"' || page[j] == '\'')) {
          // Jumps to the matching quote, so a '>' inside a quoted value does not end the tag.
          j = page.find(page[j], j + 1);
          if (j == std::string::npos) return error = "the pad page has a <" + tag + "> tag that never ends", false;
          ++j;
        } else {
          while (j < n && !Space(page[j]) && page[j] != '>') ++j;
        }
      }
      // Names come from the lowered copy, so onClick and ONCLICK are caught too.
      if (attribute.starts_with("on"))
        return error = "the pad page has an inline event handler (" + attribute + " on <" + tag +
                       ">) that its policy would block", false;
      if (attribute == "style")
        return error = "the pad page has a style attribute (on <" + tag + ">) that its policy would block", false;
      if (attribute == "src" && tag == "script")
        return error = "the pad page loads a script from elsewhere, which its policy would block", false;
    }
    ++j;
    if (tag == "script" || tag == "style") {
      // The end tag is sought in the lowered copy to match any case, but the hash takes the
      // original text, since changed case would give another digest. Resuming at the end tag keeps
      // a '<' inside a script from being read as markup.
      const size_t end = lower.find("</" + tag, j);
      if (end == std::string::npos) return error = "the pad page has a <" + tag + "> that never ends", false;
      (tag == "script" ? out.scripts : out.styles).push_back(Hash(page.substr(j, end - j)));
      j = end;
    }
    i = j;
  }
  if (out.scripts.empty()) return error = "the pad page has no inline script: it would do nothing", false;
  return true;
}

// default-src covers the fetch directives not listed; base-uri, form-action and frame-ancestors do
// not fall back to it, so they are spelled out. Without style elements, style-src becomes 'none'.
std::string PagePolicy(const PageSources& sources, const std::string& address, uint16_t port) {
  return "default-src 'none'; script-src " + Joined(sources.scripts) + "; style-src " + Joined(sources.styles) +
         "; connect-src ws://" + address + ":" + std::to_string(port) +
         "; img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace phones
