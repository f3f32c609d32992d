/*
 * Formats a list, or key-value pairs, as indented lines between brackets, so nested descriptions
 * can be printed.
 */
#include "Network/Playback/Description.h"

namespace zelvo {

std::string describeArray(const std::vector<std::string>& elements) {
  std::string text = "(\n";
  // Each element gets a four-space indent, and every element but the last is followed by a comma;
  // for example {"a","b"} becomes "(\n    a,\n    b\n)".
  for (size_t i = 0; i < elements.size(); ++i) text += "    " + elements[i] + (i + 1 < elements.size() ? ",\n" : "\n");
  return text + ")";
}

std::string describeDictionary(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string text = "{\n";
  for (const auto& [key, value] : entries) text.append("    ").append(key).append(" = ").append(value).append(";\n");
  return text + "}";
}

}  // namespace zelvo
