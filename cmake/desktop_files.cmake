# Writes the desktop entry and the AppStream metainfo of Morvet, their texts
# in the nine languages taken from the built-in translation files (keys
# "desktop.genericName", "desktop.comment" and "desktop.description"). Run in
# script mode by the build:
#   cmake -DSOURCE_DIR=... -DOUT_DIR=... -DDESKTOP_ID=... -P desktop_files.cmake
# The entry's program path is left as @MORVET_EXEC@ for the install to fill in.
# The English description also goes into description.txt, for the package.
cmake_minimum_required(VERSION 3.25)

set(codes en tr de es fr pt it nl ar)

file(READ "${SOURCE_DIR}/assets/config.json" config)
string(JSON app_name ERROR_VARIABLE no_name GET "${config}" appName)
if(no_name OR app_name STREQUAL "")
  set(app_name Morvet)
endif()

function(text_of code key out)
  file(READ "${SOURCE_DIR}/assets/locales/${code}.json" table)
  string(JSON value ERROR_VARIABLE missing GET "${table}" desktop ${key})
  if(missing)
    message(FATAL_ERROR "assets/locales/${code}.json lacks desktop.${key}")
  endif()
  string(REPLACE "{app}" "${app_name}" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(xml_escaped text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The desktop entry.
set(entry "[Desktop Entry]\nType=Application\nName=${app_name}\n")
foreach(key genericName comment)
  if(key STREQUAL genericName)
    set(field GenericName)
  else()
    set(field Comment)
  endif()
  foreach(code ${codes})
    text_of(${code} ${key} value)
    if(code STREQUAL en)
      string(APPEND entry "${field}=${value}\n")
    else()
      string(APPEND entry "${field}[${code}]=${value}\n")
    endif()
  endforeach()
endforeach()
string(APPEND entry
  "Icon=${DESKTOP_ID}\n"
  "Exec=@MORVET_EXEC@\n"
  "TryExec=@MORVET_EXEC@\n"
  "Terminal=false\n"
  "Categories=AudioVideo;Video;TV;Player;\n"
  "Keywords=IPTV;TV;M3U;XMLTV;EPG;Xtream;VOD;\n"
  "StartupNotify=true\n"
  "StartupWMClass=morvet\n")
file(WRITE "${OUT_DIR}/${DESKTOP_ID}.desktop.in" "${entry}")

# The AppStream metainfo.
string(CONCAT info "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<component type=\"desktop-application\">\n"
         "  <id>${DESKTOP_ID}</id>\n"
         "  <metadata_license>CC0-1.0</metadata_license>\n"
         "  <name>${app_name}</name>\n")
# One element per language: <tag>English</tag>, <tag xml:lang="tr">...</tag>.
function(translated_elements indent tag key out)
  set(elements "")
  foreach(code ${codes})
    text_of(${code} ${key} value)
    xml_escaped("${value}" value)
    if(code STREQUAL en)
      string(APPEND elements "${indent}<${tag}>${value}</${tag}>\n")
    else()
      string(APPEND elements "${indent}<${tag} xml:lang=\"${code}\">${value}</${tag}>\n")
    endif()
  endforeach()
  set(${out} "${elements}" PARENT_SCOPE)
endfunction()
translated_elements("  " summary comment summaries)
translated_elements("    " p description paragraphs)
string(APPEND info "${summaries}  <description>\n${paragraphs}")
text_of(en description english)
file(WRITE "${OUT_DIR}/description.txt" "${english}\n")
string(APPEND info "  </description>\n"
  "  <launchable type=\"desktop-id\">${DESKTOP_ID}.desktop</launchable>\n"
  "  <provides>\n    <binary>morvet</binary>\n  </provides>\n"
  "  <categories>\n    <category>AudioVideo</category>\n    <category>Video</category>\n"
  "    <category>TV</category>\n    <category>Player</category>\n  </categories>\n"
  "  <content_rating type=\"oars-1.1\"/>\n"
  "</component>\n")
file(WRITE "${OUT_DIR}/${DESKTOP_ID}.metainfo.xml" "${info}")
