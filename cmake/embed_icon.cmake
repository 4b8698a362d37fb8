# Writes a C++ source holding the bytes of INPUT as the window icon.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "// Generated from icons/32x32.png. Do not edit.\n"
  "#include \"embedded_icon.hpp\"\n\n"
  "namespace vesk::platform {\n"
  "namespace {\nconstexpr std::uint8_t icon_png[${size}] = {${bytes}};\n}\n"
  "std::span<const std::uint8_t> window_icon_png() { return icon_png; }\n"
  "} // namespace vesk::platform\n")
