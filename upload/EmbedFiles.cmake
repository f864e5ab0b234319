# Writes OUTPUT, a header holding each of the page's files as a character array, so the
# service carries its page and finds nothing at run time. Run as cmake -P with
# OUTPUT and FILES (name=path;...).
set(text "#pragma once\n// Made at build time from upload/page/ (upload/EmbedFiles.cmake).\n")
foreach(entry ${FILES})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "inline constexpr char ${name}[] = {${bytes} 0};\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
