# Script mode: writes the PEM bundle of root certificates that the HTTP client compiles in.
#   cmake -DCONFIG=<ca-certificates.conf> -DCERTIFICATES=<folder> -DOUTPUT=<file> -P ca_bundle.cmake
# Only the public (Mozilla) set that Debian's ca-certificates ships goes in, as far as its configuration
# selects it. The system's generated bundle is never read: it also holds every certificate that the
# build machine's owner added locally (a company's interception CA, a test CA), which the program
# would then trust on every computer it runs on.
foreach(variable CONFIG CERTIFICATES OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ca_bundle.cmake: ${variable} is required")
  endif()
endforeach()
if(NOT EXISTS ${CONFIG})
  message(FATAL_ERROR "ca_bundle.cmake: ${CONFIG} does not exist (install Debian's ca-certificates)")
endif()

# One name a line; "#" starts a comment line and "!" a deselected name.
file(STRINGS ${CONFIG} lines)
set(bundle "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^mozilla/[^/]+\\.crt$")
    continue()
  endif()
  set(path ${CERTIFICATES}/${line})
  if(NOT EXISTS ${path})
    continue()
  endif()
  file(READ ${path} pem)
  if(NOT pem MATCHES "^-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "ca_bundle.cmake: ${path} is not a PEM certificate")
  endif()
  if(NOT pem MATCHES "\n$")
    string(APPEND pem "\n")
  endif()
  string(APPEND bundle "${pem}")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "ca_bundle.cmake: ${CONFIG} selects no certificate of ${CERTIFICATES}/mozilla")
endif()

file(WRITE ${OUTPUT}.tmp "${bundle}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.tmp ${OUTPUT})
file(REMOVE ${OUTPUT}.tmp)
