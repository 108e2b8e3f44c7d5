# Turns the default language file into a C++ source with its bytes, UTF-8 with
# a byte-order mark as the setup program expects language files.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
if(NOT hex MATCHES "^efbbbf")
  set(hex "efbbbf${hex}")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
"#include <string_view>\n"
"namespace qx::pack {\n"
"namespace { constexpr char kBytes[] = {${bytes} 0}; }\n"
"std::string_view defaultLanguageFile() { return {kBytes, sizeof(kBytes) - 1}; }\n"
"}\n")
