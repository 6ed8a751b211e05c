// The pad page's Content-Security-Policy: its own inline scripts and styles allowed by
// their SHA-256, nothing else run, loaded or framed, and talk only to the server's own
// WebSocket. Worked out once when the server starts, from the page it will serve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace phones {

struct PageSources {
  std::vector<std::string> scripts;  // "'sha256-…'", one for each inline <script>
  std::vector<std::string> styles;   // and each <style>
};

// False with one line in `error` for a page the policy would break: one with no script,
// a script loaded from elsewhere, an inline event handler or a style attribute.
bool ReadPageSources(const std::string& page, PageSources& sources, std::string& error);
std::string PagePolicy(const PageSources& sources, const std::string& address, uint16_t port);

}  // namespace phones
