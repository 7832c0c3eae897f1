# zolva_embed_resources(<target> <NAME> <file> [<NAME> <file> ...])
# Embeds files of type "ZOLVARES" into <target>: real PE resources on Windows, a generated
# table compiled into the binary elsewhere. LoadResourceBlock finds them by name (any case).
#
# Names are stored upper-cased (as the Windows resource compiler stores them). Relative files
# are taken from the calling directory. The function may be called several times for one
# target; a name may be embedded only once per target. The target is a program or a shared
# module (not a static library) and links zolva_foundation.

if(WIN32)
  # Resource scripts need the resource compiler; enable_language is only allowed at file scope.
  enable_language(RC)
endif()

# Windows: every resource of a target goes into one resource script, written when the build
# files are generated (after the last call). The linker merges several resource sections by
# sorting their names with a lower-case comparison, which puts "SET_OK2.PNG" before
# "SETBOSS_BG.PNG"; the system's lookup compares the code units of upper-case names and then
# misses such names. The resource compiler alone keeps the system's order.
function(zolva_append_resource_script target text files)
  string(MAKE_C_IDENTIFIER "${target}" tid)
  set(source "${CMAKE_BINARY_DIR}/zolva_resources/${tid}.rc")
  get_property(started TARGET ${target} PROPERTY ZOLVA_RESOURCE_SCRIPT)
  if(NOT started)
    set_property(TARGET ${target} PROPERTY ZOLVA_RESOURCE_SCRIPT "${source}")
    set_property(TARGET ${target} PROPERTY ZOLVA_RESOURCE_SCRIPT_TEXT
      "// Generated from the resource calls for ${target}; change the CMake calls, not this file.\n")
    file(GENERATE OUTPUT "${source}" CONTENT "$<TARGET_PROPERTY:${target},ZOLVA_RESOURCE_SCRIPT_TEXT>")
    target_sources(${target} PRIVATE "${source}")
  endif()
  set_property(TARGET ${target} APPEND_STRING PROPERTY ZOLVA_RESOURCE_SCRIPT_TEXT "${text}")
  # The resource compiler's inputs are not seen as such; rebuild when one changes.
  set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${files})
endfunction()

function(zolva_embed_resources target)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "zolva_embed_resources(${target}): expected <NAME> <file> pairs")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "zolva_embed_resources: no target named ${target}")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    # Nothing refers to the embedding object, so a static library's user would drop it.
    message(FATAL_ERROR "zolva_embed_resources(${target}): embed into the program or module")
  endif()

  # One generated source per call, numbered per target.
  get_property(calls TARGET ${target} PROPERTY ZOLVA_RESOURCE_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR next "${calls} + 1")
  set_property(TARGET ${target} PROPERTY ZOLVA_RESOURCE_CALLS ${next})
  string(MAKE_C_IDENTIFIER "${target}" tid)
  set(out_dir "${CMAKE_BINARY_DIR}/zolva_resources")
  get_property(known TARGET ${target} PROPERTY ZOLVA_RESOURCE_NAMES)

  set(files "")
  set(rc_lines "")
  set(asm_lines "")
  set(table_lines "")
  set(declare_lines "")
  set(index 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} file)
    string(TOUPPER "${name}" name)
    if(name STREQUAL "" OR name MATCHES "[\"\\\\\n]")
      message(FATAL_ERROR "zolva_embed_resources(${target}): bad resource name '${name}'")
    endif()
    if(name IN_LIST known)
      message(FATAL_ERROR "zolva_embed_resources(${target}): ${name} is embedded twice")
    endif()
    list(APPEND known "${name}")
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
      message(FATAL_ERROR "zolva_embed_resources(${target}): no file ${file}")
    endif()
    # The path travels inside a quoted assembler or resource-script string.
    if(file MATCHES "[\"\\\\\n]")
      message(FATAL_ERROR "zolva_embed_resources(${target}): unsupported characters in ${file}")
    endif()
    list(APPEND files "${file}")

    set(symbol "zolva_res_${tid}_${calls}_${index}")
    # The LANGUAGE line (language neutral) also keeps the resource compiler from joining this
    # entry's name to the previous entry's file name as one string.
    string(APPEND rc_lines "LANGUAGE 0, 0\n\"${name}\" ZOLVARES \"${file}\"\n")
    string(APPEND asm_lines
      "  \".pushsection .rodata.zolva_resources,\\\"a\\\"\\n\"\n"
      "  \".balign 16\\n.globl ${symbol}\\n.hidden ${symbol}\\n${symbol}:\\n\"\n"
      "  \".incbin \\\"${file}\\\"\\n\"\n"
      "  \".globl ${symbol}_end\\n.hidden ${symbol}_end\\n${symbol}_end:\\n\"\n"
      "  \".popsection\\n\"\n")
    string(APPEND declare_lines
      "extern \"C\" ZOLVA_HIDDEN const Zolva::_byte ${symbol}[];\n"
      "extern \"C\" ZOLVA_HIDDEN const Zolva::_byte ${symbol}_end[];\n")
    string(APPEND table_lines "  {u\"${name}\", ${symbol}, ${symbol}_end},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set_property(TARGET ${target} PROPERTY ZOLVA_RESOURCE_NAMES "${known}")

  if(WIN32)
    zolva_append_resource_script(${target} "${rc_lines}" "${files}")
    return()
  endif()
  set(source "${out_dir}/${tid}_${calls}.cpp")
  set(content
"// Generated by zolva_embed_resources() for ${target}; change the CMake call, not this file.
#include \"Platform/Resources.h\"

#define ZOLVA_HIDDEN __attribute__((visibility(\"hidden\")))

__asm__(
${asm_lines});

${declare_lines}
namespace {

const Zolva::EmbeddedResource kEntries[] = {
${table_lines}};

Zolva::EmbeddedResourceTable gTable = {kEntries, ${index}, nullptr};

struct Registration {
  Registration() { Zolva::RegisterEmbeddedResources(&gTable); }
} gRegistration;

} // namespace
")
  # Rewritten only when it changes, so a fresh configure does not rebuild the target.
  set(old "")
  if(EXISTS "${source}")
    file(READ "${source}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${source}" "${content}")
  endif()

  target_sources(${target} PRIVATE "${source}")
  # The compiler does not see the embedded files as inputs; rebuild when one changes.
  set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
    PROPERTIES OBJECT_DEPENDS "${files}")
endfunction()

# zolva_program_resources(<target> ICON <file> MANIFEST <file> VERSION <a.b.c.d>
#                         DESCRIPTION <text> [PRODUCT <text>])
# The resources that make a Windows program look like one: the program icon (id 101, the id
# the windows ask for), the side-by-side manifest (type RT_MANIFEST, id 1, read by the loader
# at process start) and a version record. Nothing elsewhere: other systems have no such
# resources.
function(zolva_program_resources target)
  cmake_parse_arguments(P "" "ICON;MANIFEST;VERSION;DESCRIPTION;PRODUCT" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  if(NOT P_PRODUCT)
    set(P_PRODUCT "${target}")
  endif()
  if(NOT P_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "zolva_program_resources(${target}): VERSION must be a.b.c.d, not '${P_VERSION}'")
  endif()
  set(version_commas "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
  foreach(file_var P_ICON P_MANIFEST)
    get_filename_component(${file_var} "${${file_var}}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${${file_var}}" OR "${${file_var}}" MATCHES "[\"\\\\\n]")
      message(FATAL_ERROR "zolva_program_resources(${target}): no usable file '${${file_var}}'")
    endif()
  endforeach()
  foreach(text_var P_DESCRIPTION P_PRODUCT)
    if("${${text_var}}" MATCHES "[\"\\\\\n]")
      message(FATAL_ERROR "zolva_program_resources(${target}): quotes, backslashes or line breaks in '${${text_var}}'")
    endif()
  endforeach()
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name "${target}")
  endif()

  # Numbers instead of the system headers' names keep the script free of includes.
  # 24 is RT_MANIFEST; 0x40004 VOS_NT_WINDOWS32; 1 VFT_APP; 0x409/1200 US English, UTF-16.
  set(content
"LANGUAGE 0, 0
101 ICON \"${P_ICON}\"
LANGUAGE 0, 0
1 24 \"${P_MANIFEST}\"
1 VERSIONINFO
FILEVERSION ${version_commas}
PRODUCTVERSION ${version_commas}
FILEFLAGSMASK 0x3f
FILEFLAGS 0
FILEOS 0x40004
FILETYPE 1
FILESUBTYPE 0
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904b0\"
    BEGIN
      VALUE \"FileDescription\", \"${P_DESCRIPTION}\"
      VALUE \"FileVersion\", \"${P_VERSION}\"
      VALUE \"InternalName\", \"${output_name}\"
      VALUE \"OriginalFilename\", \"${output_name}.exe\"
      VALUE \"ProductName\", \"${P_PRODUCT}\"
      VALUE \"ProductVersion\", \"${P_VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
  zolva_append_resource_script(${target} "${content}" "${P_ICON};${P_MANIFEST}")
endfunction()
