# Writes the bytes of INPUT into OUTPUT as a C++ array named SYMBOL, with ${SYMBOL}Size
# beside it, so the program carries the file without reading it at run time.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n  " bytes "${bytes}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT}
     "// Made at build time from ${name}.\n#include <cstddef>\n\n"
     "extern const unsigned char ${SYMBOL}[] = {\n  ${bytes}\n};\n"
     "extern const std::size_t ${SYMBOL}Size = ${size};\n")
