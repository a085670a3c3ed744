// The page's template: page.html with page.css and page.js inlined, split where the data goes. The
// definitions are generated at build time from src/deps/html/page/ (cmake/html_page.cmake).
#pragma once

#include <string_view>

namespace deps {

std::string_view pageTemplateHead();
std::string_view pageTemplateTail();

}  // namespace deps
