# Writes the request key setting KEY as the bytes of a C++ source OUT (kBuiltInKey,
# kBuiltInKeySize), for the page, which has no file to read it from.
file(READ "${KEY}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUT}.new"
  "// Made by page/builtin_key.cmake from res/request.key.\n"
  "#include <cstddef>\n"
  "extern const char kBuiltInKey[];\n"
  "extern const std::size_t kBuiltInKeySize;\n"
  "const char kBuiltInKey[] = {${bytes} 0};\n"
  "const std::size_t kBuiltInKeySize = ${size};\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
