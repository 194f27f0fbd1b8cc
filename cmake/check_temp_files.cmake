# Fails when a file of src/ names the system's temporary folder itself: every temporary file of the
# module goes to the process's own folder (platform::privateTempFolder, the only file allowed to
# name it), never to a name another user of the machine could prepare first. A QTemporaryFile or
# QTemporaryDir made without a name of its own lands in the shared folder too.
#   cmake -DROOT=<source dir> -P check_temp_files.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed "src/platform/core/private_temp.cpp")
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/src/*.cpp" "${ROOT}/src/*.h")
list(SORT sources)
set(found "")
foreach(source IN LISTS sources)
  if(source IN_LIST allowed)
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "QDir::tempPath|QDir::temp\\(|TempLocation|\"/tmp/?\"|getenv\\(\"TMPDIR\"|QTemporary(File|Dir)[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*(;|{})|QTemporary(File|Dir)[ \t]*(\\(\\)|{})")
      string(STRIP "${line}" line)
      string(APPEND found "\n  ${source}:${number}: ${line}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Temporary files outside the process's own folder (platform::privateTempFolder):${found}")
endif()
